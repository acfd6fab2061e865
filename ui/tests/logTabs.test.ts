import { describe, expect, it } from 'vitest';
import { parseLogTabs } from '../src/app/logTabs';

const LAUNCHER = '==== R\\logs\\launcher.log ====\n2026-01-01 10:00:00 [INFO] [launcher] started\n';
const CLIENT_LOG = '==== R\\..\\Orvane_Aion\\Client\\launcher.log ====\nclient own log\n';
const LOGIN = '==== R\\..\\Orvane_Aion\\Server\\LS\\log\\console.log ====\nlogin up\n';
const GAME = '==== R\\..\\Orvane_Aion\\Server\\GS\\log\\console.log ====\ngame up\n';

describe('log tabs', () => {
  it('puts the launcher log first and the other sections after it, in order', () => {
    const tabs = parseLogTabs([LAUNCHER, CLIENT_LOG, LOGIN, GAME]);
    expect(tabs.map((tab) => [tab.id, tab.title])).toEqual([
      ['launcher', 'Лаунчер'],
      ['R\\..\\Orvane_Aion\\Server\\LS\\log\\console.log', 'log\\console.log'],
      ['R\\..\\Orvane_Aion\\Server\\GS\\log\\console.log', 'log\\console.log'],
    ]);
    // The sections are joined with line breaks, so a section that ends with one gains a blank line.
    expect(tabs[0].content).toEqual(['2026-01-01 10:00:00 [INFO] [launcher] started', '', '']);
    expect(tabs[2].content).toEqual(['game up', '']);
  });

  it.each<[string, string[], Array<[string, string, string[]]>]>([
    ['no sections', [], [['launcher', 'Лаунчер', []]]],
    [
      'no launcher.log section',
      [LOGIN],
      [
        ['launcher', 'Лаунчер', []],
        ['R\\..\\Orvane_Aion\\Server\\LS\\log\\console.log', 'log\\console.log', ['login up', '']],
      ],
    ],
    ['empty launcher log: the header alone', ['==== R\\logs\\launcher.log ====\n'], [['launcher', 'Лаунчер', ['']]]],
    [
      'a path without separators keeps its whole id',
      ['==== console.log ====\nx'],
      [
        ['launcher', 'Лаунчер', []],
        ['console.log', 'console.log', ['x']],
      ],
    ],
    [
      'forward slashes separate too',
      ['==== /srv/root/logs/launcher.log ====\na', '==== /srv/Orvane_Aion/GS/log/console.log ====\nb'],
      [
        ['launcher', 'Лаунчер', ['a', '']],
        ['/srv/Orvane_Aion/GS/log/console.log', 'log/console.log', ['b']],
      ],
    ],
    [
      'a line containing "==== " starts a new block',
      ['==== R\\a\\b.log ====\nbefore ==== inner ====\nafter'],
      [
        ['launcher', 'Лаунчер', []],
        ['R\\a\\b.log', 'a\\b.log', ['before ']],
        ['inner', 'inner', ['after']],
      ],
    ],
    [
      '"====" followed by a line break inside the body stays in it',
      ['==== R\\a\\b.log ====\nx====\ny'],
      [
        ['launcher', 'Лаунчер', []],
        ['R\\a\\b.log', 'a\\b.log', ['x====', 'y']],
      ],
    ],
    [
      'CRLF contents keep their carriage returns',
      ['==== R\\logs\\launcher.log ====\none\r\ntwo'],
      [['launcher', 'Лаунчер', ['one\r', 'two']]],
    ],
  ])('%s', (_name, lines, expected) => {
    expect(parseLogTabs(lines).map((tab) => [tab.id, tab.title, tab.content])).toEqual(expected);
  });

  it('takes the first launcher.log section and drops the client one of that name', () => {
    const tabs = parseLogTabs([CLIENT_LOG, LAUNCHER]);
    expect(tabs).toHaveLength(1);
    expect(tabs[0].content).toEqual(['client own log', '', '']);
  });
});
