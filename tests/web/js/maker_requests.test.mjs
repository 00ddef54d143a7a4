// The page's requests to the maker core's worker, with a fake worker that
// keeps what is posted and answers when told to.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { makerRequests } = require("../../../web/js/maker_requests.js");

// The requests object over a fake worker; log holds what happened, in order.
function fake() {
  const t = { posted: [], log: [], holding: 0, bundles: [] };
  t.r = makerRequests({
    kinds: 5,
    post: (request, transfer) => t.posted.push({ request, transfer }),
    held: () => t.holding > 0,
    onAsk: () => t.log.push("ask"),
    onBundle: (bytes, facts) => { t.bundles.push([Array.from(bytes), facts]); t.log.push("bundle"); },
    onLast: () => t.log.push("last"),
  });
  // The worker's answer to the n-th request posted (0-based).
  t.answer = (n, error = null, bundle = [n]) => t.r.answer({
    id: t.posted[n].request.id, error, bundle: bundle && Uint8Array.from(bundle).buffer, facts: bundle && { name: "b" + n },
  });
  t.ask = (kind, request = {}, transfer) =>
    t.r.ask(kind, request, (error) => t.log.push(`done ${kind} ${error}`), transfer);
  return t;
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

test("each request gets the next id and its kind, and goes to the worker with its transfer list", () => {
  const t = fake();
  const buffer = new ArrayBuffer(4);
  t.ask(2, { take: true, bytes: buffer, name: "a.hsc" }, [buffer]);
  t.ask(0, { clear: true });
  assert.deepEqual(t.posted.map((p) => [p.request.id, p.request.kind]), [[1, 2], [2, 0]]);
  assert.deepEqual(t.posted[0].transfer, [buffer]);
  assert.deepEqual(t.posted[1].transfer, []);
  assert.equal(t.r.judging(), 2);
  assert.deepEqual(t.log, ["ask", "ask"]);
});

test("an answer gives its verdict; the bundle and the preview come only with the last request's", async () => {
  const t = fake();
  const asked = [t.ask(0), t.ask(1)];
  t.answer(0, "a.png: no PNG", [7]);
  assert.deepEqual(t.log.slice(2), ["done 0 a.png: no PNG"]);
  assert.deepEqual(t.bundles, []);
  t.answer(1, null, [8]);
  assert.deepEqual(t.log.slice(3), ["bundle", "done 1 null", "last"]);
  assert.deepEqual(t.bundles, [[[8], { name: "b1" }]]);
  assert.equal(t.r.judging(), 0);
  await Promise.all(asked);
});

test("a kind's newer request makes its older answer stale: no verdict, yet its promise resolves", async () => {
  const t = fake();
  let resolved = false;
  t.ask(0).then(() => { resolved = true; });
  t.ask(0);
  t.answer(0, "old.png: refused");
  await settle();
  assert.equal(resolved, true);
  assert.deepEqual(t.log, ["ask", "ask"]);
  t.answer(1, null);
  assert.deepEqual(t.log.slice(2), ["bundle", "done 0 null", "last"]);
});

test("another kind's newer request leaves a verdict in force", () => {
  const t = fake();
  t.ask(0);
  t.ask(3);
  t.answer(0, "a.png: refused");
  assert.deepEqual(t.log.slice(2), ["done 0 a.png: refused"]);
});

test("the last answer without a bundle keeps the page's bundle", () => {
  const t = fake();
  t.ask(1);
  t.answer(0, "x.ans: the maker's tools failed on it (abort)", null);
  assert.deepEqual(t.bundles, []);
  assert.deepEqual(t.log.slice(1), ["done 1 x.ans: the maker's tools failed on it (abort)", "last"]);
});

test("whenJudged waits for every answer and for files still held, then tells each waiter once", async () => {
  const t = fake();
  let told = 0;
  await t.r.whenJudged();            // nothing asked: at once
  t.ask(0);
  t.ask(1);
  t.r.whenJudged().then(() => told++);
  t.r.whenJudged().then(() => told++);
  t.answer(0);
  await settle();
  assert.equal(told, 0, "one answer still to come");
  t.holding = 1;
  t.answer(1);
  await settle();
  assert.equal(told, 0, "a file still held");
  t.holding = 0;
  t.r.judgedNow();
  await settle();
  assert.equal(told, 2);
  t.r.judgedNow();
  await settle();
  assert.equal(told, 2, "told once");
});

test("whenJudged while only files are held, before any request", async () => {
  const t = fake();
  t.holding = 1;
  let told = false;
  t.r.whenJudged().then(() => { told = true; });
  await settle();
  assert.equal(told, false);
  t.holding = 0;
  t.r.judgedNow();
  await settle();
  assert.equal(told, true);
});
