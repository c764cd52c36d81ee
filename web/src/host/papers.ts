import type { Paper } from '../engine/layout/types';

/** The paper the page marks, the page count and the PDF follow; the export dialog starts from it. */
export const PAPERS: readonly { id: Paper; label: string }[] = [
  { id: 'letter', label: 'US Letter' },
  { id: 'a4', label: 'A4' },
];

export const paperLabel = (paper: Paper) => PAPERS.find((row) => row.id === paper)!.label;
