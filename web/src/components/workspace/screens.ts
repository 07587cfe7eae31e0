// The screens that show once the start-up gate has opened, one chunk fetched as soon as the
// start-up screen has mounted: the workspace, and the sign-in layout's title bar, first-run wizard
// and sign-in screen. The first script carries none of them.
export { SignInScreen } from "../account/SignInScreen";
export { TitleBar } from "../frame/TitleBar";
export { FirstRunWizard } from "../wizard/FirstRunWizard";
export { Workspace } from "./Workspace";
