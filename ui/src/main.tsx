import { render } from 'preact';
import { LauncherApp } from './app/LauncherApp';
import './styles/theme.css';

render(<LauncherApp />, document.getElementById('root')!);
