export interface LogTab {
  id: string;
  title: string;
  content: string[];
}

// The last two parts of a path; game files use '\' and this system '/', so both separate.
function shortTitle(id: string): string {
  let separators = 0;
  for (let index = id.length - 1; index >= 0; index--) {
    if (id[index] === '\\' || id[index] === '/') {
      separators += 1;
      if (separators === 2) return id.slice(index + 1);
    }
  }
  return id;
}

/** Splits the sections of the game-log command ("==== path ====" then the file) into tabs. */
export function parseLogTabs(lines: readonly string[]): LogTab[] {
  const pieces = lines
    .join('\n')
    .split('==== ')
    .filter((piece) => piece !== '');
  const blocks = pieces.map((piece) => {
    const [head, ...rest] = piece.split('====\n');
    const id = head.trim();
    return { id, title: shortTitle(id), content: rest.join('====\n').split('\n') };
  });
  const launcherLog = blocks.find((block) => block.id.includes('launcher.log'));
  return [
    { id: 'launcher', title: 'Лаунчер', content: launcherLog ? launcherLog.content : [] },
    ...blocks.filter((block) => !block.id.includes('launcher.log')),
  ];
}
