import type { Transaction } from 'prosemirror-state';

/**
 * Marks the changes that add a slice of a long script being opened at its end. They change
 * no element already drawn, so what is read from the whole script may wait for the last one.
 */
export const kOpeningSlice = 'opening-slice';

export const isOpeningSlice = (tr: Transaction) => tr.getMeta(kOpeningSlice) === true;
