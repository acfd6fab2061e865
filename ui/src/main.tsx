import { render } from 'preact';
import { invokeCommand } from './bridge/invoke';
import './styles/theme.css';

function App() {
  return <div class="orv-loading">Загрузка лаунчера...</div>;
}

render(<App />, document.getElementById('root')!);
void invokeCommand('write_launcher_log', { message: 'Launcher page loaded' }).catch(() => undefined);
