import "modern-normalize/modern-normalize.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { trackFocusModality } from "./focusModality";
// The sheets of the screens after the gate keep their place before the main sheet, whose shared
// controls win over them, although their components load later with those screens.
import "./components/account/account.css";
import "./components/wizard/wizard.css";
import "./components/workspace/workspace.css";
import "./components/workspace/sidebar.css";
import "./components/workspace/profile-panel.css";
import "./components/workspace/pages/home.css";
import "./components/workspace/pages/discover.css";
import "./components/workspace/pages/cards.css";
import "./components/workspace/pages/instance-page.css";
import "./styles.css";

trackFocusModality();
const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
