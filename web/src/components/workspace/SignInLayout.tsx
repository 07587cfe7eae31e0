// The sign-in layout: the frame, the sign-in screen and the notice line (text only).
import type { LauncherSettings } from "../../logic/records";
import { SignInScreen } from "../account/SignInScreen";
import { Notice } from "../frame/Notice";
import { ScreenFrame } from "../frame/ScreenFrame";
import type { DocumentActions, NoticeActions } from "./launcherApi";
import type { SignIn } from "./useSignIn";

export interface SignInLayoutProps {
  settings: LauncherSettings;
  documents: DocumentActions;
  notices: NoticeActions;
  notice: string;
  signIn: SignIn;
}

export function SignInLayout({ settings, documents, notices, notice, signIn }: SignInLayoutProps) {
  return (
    <ScreenFrame settings={settings} documents={documents} notices={notices} preview={false}>
      <SignInScreen configuration={signIn.configuration} startError={signIn.startError} onAccount={signIn.signedIn} onPreview={signIn.choosePreview} />
      <Notice text={notice} />
    </ScreenFrame>
  );
}
