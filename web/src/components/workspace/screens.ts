// The screens that show once the start-up gate has opened, one chunk fetched as soon as the
// start-up screen has mounted: the workspace, and the sign-in layout's title bar, first-run wizard
// and sign-in screen. The first script carries none of them.
export { TitleBar } from "../frame/TitleBar";
export { FirstRunWizard, SignInScreen } from "./slots/signin";
export { Workspace } from "./Workspace";
