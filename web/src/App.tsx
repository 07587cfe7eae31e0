import { LauncherApp } from "./components/workspace/LauncherApp";

export function App() {
  return <LauncherApp />;
}
