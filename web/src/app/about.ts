/** Facts about this build of the application. */

export const kAppName = 'fennel';
export const kAppVersion = '0.1.21';

/** The public website behind the home screen's footer link. */
export const kWebsite = 'https://fennel.page/';
