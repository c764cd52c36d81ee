/**
 * The editor route. Until the element editor arrives this shows the script read-only on its
 * page, but it is a real route: it is created fresh per script id and writes the script back
 * to the library as the editor screen will.
 */
import type { ScriptDocument, TitlePage } from '../engine/types';
import { TITLE_PAGE_FIELDS } from '../engine/types';
import { Brand, Rail, RailItem, RailSeparator, RailSpacer } from './rail';
import type { Store } from './store';
import { useLibrarySave, type BindClose } from './useLibrarySave';
import { ViewMenu } from './viewMenu';
import type { ViewProps } from './viewProps';
import { useEffect } from 'preact/hooks';

export interface EditorScreenProps extends ViewProps {
  store: Store;
  id: string;
  document: ScriptDocument;
  goHome: () => void;
  newScript: () => void;
  bindClose: BindClose;
}

export function EditorScreen(props: EditorScreenProps) {
  const { document: script } = props;
  useLibrarySave(props.store, props.id, script, props.bindClose);

  useEffect(() => {
    document.title = `${script.title || 'untitled'} — fennel`;
  }, [script.title]);

  return (
    <div class="screen editor">
      <Rail label="Script">
        <Brand onClick={props.goHome} />
        <RailItem icon="▤" label="Scripts" onClick={props.goHome} />
        <RailSeparator />
        <RailItem icon="+" label="New script" onClick={props.newScript} />
        <RailSpacer />
        <ViewMenu {...props} />
      </Rail>
      <main class="editor-main">
        <article class="script-page" aria-label={script.title}>
          <TitleBlock title={script.title} page={script.titlePage} />
          {script.elements.map((element, index) => (
            <p
              key={element.id ?? index}
              class={`el el-${element.type}`}
              lang={element.lang ?? undefined}
              data-empty={element.text === '' ? element.type.toUpperCase() : undefined}
            >
              {element.text}
            </p>
          ))}
        </article>
      </main>
    </div>
  );
}

function TitleBlock({ title, page }: { title: string; page?: TitlePage }) {
  const fields = TITLE_PAGE_FIELDS.filter(({ field }) => page?.[field]);
  return (
    <header class="title-block">
      <h1 class="script-title">{title}</h1>
      {fields.map(({ field, label }) => (
        <p key={field} class="title-field">
          <span class="title-key">{label}</span> {page?.[field]}
        </p>
      ))}
    </header>
  );
}
