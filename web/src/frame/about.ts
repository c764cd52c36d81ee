/** Facts about this build of the application. */

export const kAppName = 'fennel';
declare const __FENNEL_VERSION__: string;

/** Set by the build from the version the native build declares. */
export const kAppVersion: string = __FENNEL_VERSION__;

/** The public website behind the home screen's footer link. */
export const kWebsite = 'https://fennel.page/';
