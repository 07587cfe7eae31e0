import "modern-normalize/modern-normalize.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { trackFocusModality } from "./focusModality";
// The sign-in screen's and the wizard's sheets keep their place before the main sheet, which wins
// over both, although their components load later with the screens after the gate.
import "./components/account/account.css";
import "./components/wizard/wizard.css";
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
