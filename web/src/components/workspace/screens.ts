// The screens that show once the start-up gate has opened, one chunk fetched as soon as the
// start-up screen has mounted: the workspace and the sign-in layout. The first script carries
// neither.
export { SignInLayout } from "./SignInLayout";
export { Workspace } from "./Workspace";
