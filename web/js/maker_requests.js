// The page's half of the talk with the maker core's worker: requests go in
// order and are answered in order (web/js/maker_core_calls.js answers them),
// each answer carrying the content bundle as it then stands. A kind's newer
// request makes its older answers stale: their verdicts are dropped, and the
// bundle is taken only from the answer to the last request sent, the one
// that holds every file as it was last given.
//
//   const r = makerRequests({ kinds, post, held, onAsk, onBundle, onLast })
//
//   kinds          the number of kinds
//   post(request, transfer)   sends a request to the worker
//   held()         true while files are still being read to be given
//                  (their requests not yet sent)
//   onAsk()        runs as each request is sent
//   onBundle(bytes, facts)    the bundle of the last answer (a Uint8Array)
//                             and what it says on the board's page
//   onLast()       runs once the last request sent is answered, after its
//                  verdict and before those waiting for it are told
//
// The worker's answers go to r.answer(message).
'use strict';

function makerRequests({ kinds, post, held, onAsk, onBundle, onLast }) {
  let sent = 0;               // the id of the last request
  let answered = 0;           // the id of the last answer
  const latest = new Array(kinds).fill(0);   // per kind: the id of its last request
  const answers = new Map();  // id -> what to do with its answer
  let judgedWaiters = [];

  // The number of requests sent and not yet answered.
  function judging() { return sent - answered; }

  // Tells those waiting in whenJudged, if every file given is judged now.
  function judgedNow() {
    if (judging() || held()) return;
    const waiters = judgedWaiters;
    judgedWaiters = [];
    waiters.forEach((w) => w());
  }

  return {
    judging,
    judgedNow,
    // Resolves once every file given is judged: none is still being read
    // (held) and every request sent has its answer. So a Save or a page
    // asked for right after a file was picked waits for that file's verdict.
    whenJudged() {
      if (!judging() && !held()) return Promise.resolve();
      return new Promise((resolve) => judgedWaiters.push(resolve));
    },
    // Sends a request for the kind; done(error) runs with its answer unless
    // a newer request for the kind came meanwhile. A promise of the answer
    // (stale or not).
    ask(kind, request, done, transfer) {
      onAsk();
      request.id = ++sent;
      request.kind = kind;
      latest[kind] = request.id;
      return new Promise((resolve) => {
        answers.set(request.id, (error) => {
          if (latest[kind] === request.id) done(error);
          resolve();
        });
        post(request, transfer || []);
      });
    },
    // The worker's answer to a request: {id, error, bundle (an ArrayBuffer,
    // or null when the core made none), facts (the bundle's)}.
    answer(m) {
      answered = m.id;
      const done = answers.get(m.id);
      answers.delete(m.id);
      if (m.id === sent && m.bundle) onBundle(new Uint8Array(m.bundle), m.facts);
      done(m.error);
      if (m.id === sent) {
        onLast();
        judgedNow();
      }
    },
  };
}

if (typeof module === "object") module.exports = { makerRequests };
