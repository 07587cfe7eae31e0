declare const __APP_VERSION__: string;
declare const __MODRINTH_API_ORIGIN__: string;
declare const __MODRINTH_CDN_HOST__: string;
