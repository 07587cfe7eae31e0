// The frame around the screens after start-up: the title bar, then the first-run wizard over the
// screen while it is not done, then the screen.
import type { ReactNode } from "react";
import type { LauncherSettings } from "../../logic/records";
import { FirstRunWizard } from "../wizard/FirstRunWizard";
import type { DocumentActions, NoticeActions } from "../workspace/launcherApi";
import { TitleBar } from "./TitleBar";

export interface ScreenFrameProps {
  settings: LauncherSettings;
  documents: Pick<DocumentActions, "updateSettings" | "closeLauncher">;
  /** The title bar's failures go to the notice line. */
  notices: Pick<NoticeActions, "showNotice">;
  /** Prism mode: the title bar's tag. */
  preview: boolean;
  /** Between the title bar and the wizard (the workspace's switch bar). */
  bar?: ReactNode;
  children: ReactNode;
}

export function ScreenFrame({ settings, documents, notices, preview, bar, children }: ScreenFrameProps) {
  return (
    <>
      <TitleBar onClose={documents.closeLauncher} onError={notices.showNotice} preview={preview} />
      {bar}
      {!settings.onboardingDone && (
        <FirstRunWizard settings={settings} onChange={documents.updateSettings} onDone={() => documents.updateSettings({ onboardingDone: true })} />
      )}
      {children}
    </>
  );
}
