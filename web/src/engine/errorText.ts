/** The words of a failure, whatever was thrown: what the page shows or passes on. */
export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
