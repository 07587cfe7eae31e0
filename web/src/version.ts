// The one version text of the interface; the build takes it from the repository's VERSION file.
export const APP_VERSION: string = __APP_VERSION__;
