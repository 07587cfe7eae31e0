import { APP_VERSION } from "./version";

// Start-up screen until the workspace screens arrive.
export function App() {
  return (
    <main className="startup" data-kest-drag-region>
      <img src="/kest.svg" width={48} height={65} alt="" />
      <h1>KEST CLIENT</h1>
      <p>Launcher wird vorbereitet …</p>
      <small>Version {APP_VERSION}</small>
    </main>
  );
}
