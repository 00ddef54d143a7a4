// The board maker put together: the sysop's files go through the board
// build's own checks (the maker core, WebAssembly compiled from the content
// tools, in a worker of its own so that judging a file, a picture of tens
// of millions of pixels as well, never holds up this page nor the preview),
// the kept blocks make a content bundle, and the board's page is our own
// advert page (carried here as the template) with that bundle spliced in.
// The same page runs in the preview and is what Save writes.
//
//   makerMain(window)
//
// makes window.bbstroMaker, the maker's test interface
// (docs/architecture.md), and starts the maker.
'use strict';

function makerMain(window) {
  const files = BBSTRO_BOARD_FILES;
  const document = window.document;
  const byId = (id) => document.getElementById(id);
  const waiting = byId('waiting');
  const errorsBox = byId('errors');
  const restartButton = byId('restart');
  const phaseButtons = Array.from(document.querySelectorAll('button.phase'));

  let largest = [];           // per kind: the largest file the core reads
  let worker = null;          // the maker core's worker, once loaded
  const board = makerBoardPage(bbstroSplicePage);
  const verdicts = makerVerdicts(files);
  const scheduler = makerPreviewScheduler((phase) => preview.show(phase), (f) => setTimeout(f, 0));
  const requests = makerRequests({
    kinds: files.length,
    post: (request, transfer) => worker.postMessage(request, transfer),
    held: () => scheduler.holding() > 0,
    onAsk: () => saver.unsaid(),
    onBundle: (bytes, facts) => board.content(bytes, facts),
    onLast: () => scheduler.ask('chatter'),
  });
  const saver = makerSaver({
    button: byId('save'), reason: byId('save-off'), status: byId('status'),
    state: () => verdicts.save(maker.ready),
    whenJudged: requests.whenJudged,
    page: () => ({ text: board.text(), name: makerPageFileName(board.name()) }),
    download: (text, name) => makerDownload(document, text, name),
  });
  const preview = makerPreviewFrame({ document, frame: byId('frame'), waiting, pageText: board.text,
                                      say: saver.say });
  const inputs = makerInputs({ document, files, verdicts, requests, largest: () => largest,
                               changed: showErrors,
                               picture: (buffer, name, type) => makerPicturePng(window, buffer, name, type) });
  const dropped = makerDropper({
    kindOf: (name) => makerKindOfFile(files, name),
    giveFile: inputs.giveFile,
    leftOut: (name) => saver.say(makerNotABoardFile(files, name)),
    hold: scheduler.hold,
    release: () => { scheduler.release(); requests.judgedNow(); },
  });

  let readyWaiters = [];
  function whenReady() {
    if (maker.ready) return Promise.resolve();
    return new Promise((resolve) => readyWaiters.push(resolve));
  }

  const maker = {
    ready: false,             // true once the tools are loaded
    errors: [],               // one line for each refused file: "<file>: <what is wrong>"
    // true while the preview's show runs
    get previewing() { return preview.previewing; },
    // The preview's own test interface (the advert page's window.bbstro), or
    // null while there is no preview.
    get preview() { return preview.api; },
    // The board's page as Save writes it: a promise of its text, once every
    // file given is judged. While a file is refused there is no page to
    // save: the promise fails with an Error that names the refused files
    // (its refused: their lines, as errors has them).
    build() {
      return whenReady().then(requests.whenJudged).then(() => {
        if (verdicts.refusedKinds().length) throw verdicts.notBuilt();
        return board.text();
      });
    },
    // Starts the preview again, at a phase ("chatter", the default, "graphics",
    // "text", "closing"); a promise that resolves once it runs.
    restart(phase) {
      return whenReady().then(() => preview.show(phase || 'chatter'));
    },
    // Gives files as a drop onto the page does (File objects; each goes to
    // the kind its name tells); a promise that resolves once all are taken
    // or refused.
    put(list) { return whenReady().then(() => dropped(Array.from(list), -1)); },
    // The PNG the maker made of the last picture given in another kind
    // than PNG (a Uint8Array: what the core judged and the page carries),
    // or null when the picture given was a PNG or none was made.
    get madePicture() { return inputs.madePicture(); },
    // The file name Save gives the page.
    fileName() { return makerPageFileName(board.name()); },
    // The names of the files taken, kind by kind (null: ours stands in, or
    // the file was refused).
    get taken() { return verdicts.taken(); },
    // true from a change of the files until the preview of it has started.
    get pending() {
      return scheduler.waiting() || preview.starting || scheduler.holding() > 0 || requests.judging() > 0;
    },
  };
  window.bbstroMaker = maker;

  // The list of refused files, and Save's state with it.
  function showErrors() {
    maker.errors = verdicts.errors();
    errorsBox.replaceChildren(...maker.errors.map((line) => {
      const div = document.createElement('div');
      div.textContent = line;
      return div;
    }));
    saver.show();
  }

  function fail(text) {
    waiting.textContent = text;
    waiting.hidden = false;
  }

  const missing = inputs.missing();
  if (missing) {
    fail('The maker\'s page does not fit its files: ' + missing + '.');
    return;
  }
  if (typeof WebAssembly !== 'object') {
    fail('This browser runs no WebAssembly, so the maker cannot work here.');
    return;
  }
  if (typeof DecompressionStream !== 'function') {
    fail('This browser cannot unpack the maker\'s tools (it has no DecompressionStream); a recent one can.');
    return;
  }

  Promise.all([makerUnpack(byId('maker-template')), makerUnpack(byId('maker-core-wasm'))]).then(([page, wasm]) => {
    board.template = new TextDecoder().decode(page);
    return makerStartWorker(byId('maker-worker').textContent, wasm, bbstroContentOf(board.template),
                            files.length, requests.answer);
  }).then((started) => {
    worker = started.worker;
    largest = started.largest;
    board.content(started.bundle, started.facts);
    inputs.wire(dropped);
    makerWireDrops(window, inputs.fieldsets, () => maker.ready, dropped);
    restartButton.addEventListener('click', () => preview.show('chatter', true));
    phaseButtons.forEach((b) => b.addEventListener('click', () => preview.show(b.dataset.phase, true)));
    byId('save').addEventListener('click', saver.save);
    files.forEach((k, kind) => inputs.showState(kind));
    [restartButton, ...phaseButtons].forEach((b) => { b.disabled = false; });
    maker.ready = true;
    saver.show();
    readyWaiters.forEach((w) => w());
    readyWaiters = [];
    preview.show('chatter');
  }).catch((e) => fail('The maker\'s tools would not load: ' + e.message));
}

if (typeof module === "object") module.exports = { makerMain };
