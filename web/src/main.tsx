import "modern-normalize/modern-normalize.css";
// The components' sheets stand before the main sheet, whose shared controls win over them, in this
// order, although the screens after the gate load later: Vite puts the sheets in import order.
import "./components/account/account.css";
import "./components/wizard/wizard.css";
import "./components/frame/title-bar.css";
import "./components/frame/startup-screen.css";
import "./components/frame/load-error.css";
import "./components/workspace/workspace.css";
import "./components/workspace/sidebar.css";
import "./components/workspace/profile-panel.css";
import "./components/workspace/pages/home.css";
import "./components/workspace/pages/discover.css";
import "./components/workspace/pages/cards.css";
import "./components/workspace/pages/instance-page.css";
import "./styles.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { trackFocusModality } from "./focusModality";

trackFocusModality();
const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
