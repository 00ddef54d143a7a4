// The page's keys and pointer: a keydown becomes the key the show takes
// (its code, key and modifier bits, which the page host maps the PC's way:
// host/web/dom_key_map.h), a tap or click becomes the space bar, Alt+Enter
// and the page's button toggle full screen.
//
//   bbstroKeyOf(event, bits)         -> {code, key, mods}
//   bbstroKeyAction(event, state)    -> what a keydown does in that state
//   bbstroListenInput(target, hooks) puts the listeners on the window
//   bbstroFullScreen(doc, button, coarse, screen) -> {toggle, show}
'use strict';

// Keys that alone start nothing (the start's key is a real one).
const BBSTRO_MODIFIER_CODES = new Set(['ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft',
                                       'AltRight', 'MetaLeft', 'MetaRight', 'CapsLock', 'NumLock', 'ScrollLock',
                                       'ContextMenu', 'OSLeft', 'OSRight']);

// A tap or click moves no further than this (CSS pixels) from its press.
const BBSTRO_TAP_SLOP = 16;

// The key a keydown types: bits is BBSTRO_CONSTANTS.keyMods.
function bbstroKeyOf(e, bits) {
  return { code: e.code, key: e.key,
           mods: (e.shiftKey ? bits.shift : 0) | (e.ctrlKey ? bits.ctrl : 0) | (e.altKey ? bits.alt : 0) |
                 (e.getModifierState('CapsLock') ? bits.capsLock : 0) |
                 (e.getModifierState('NumLock') ? bits.numLock : 0) };
}

// What a keydown does while the show is in `state`: {act, prevent}, act
// one of "full" (toggle full screen), "start", "type" (the key goes to the
// show) or null (nothing), prevent whether the browser's own use of the key
// is stopped.
function bbstroKeyAction(e, state) {
  if (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter')) {
    return { act: e.repeat ? null : 'full', prevent: true };
  }
  if (e.metaKey) return { act: null, prevent: false };
  if (state === 'ready' || state === 'ended') {
    // The key that starts the show is not typed into it.
    if (BBSTRO_MODIFIER_CODES.has(e.code) || e.repeat) return { act: null, prevent: false };
    return { act: 'start', prevent: true };
  }
  if (state !== 'running' && state !== 'starting') return { act: null, prevent: false };
  return { act: 'type', prevent: true };
}

// The listeners of keys and pointer on target (the window). hooks:
// state() (bbstro.state), start() (a start by the user), type(key) (a key
// for the show), full() (toggle full screen), showFull() (the button shows
// a while), onFullButton(node) (whether node is in the button), touched()
// (the first touch: the prompt's words become "Tap"), tapWords(), keyMods.
//
// A tap or click is a key: a press and release of the primary pointer
// (touch, pen or the mouse's main button) that did not move further than
// BBSTRO_TAP_SLOP pixels starts the show before its start and at its end,
// and while it runs types the space bar into it, as a viewer would press it.
function bbstroListenInput(target, hooks) {
  let pressed = null;         // {id, x, y} of the press that may become a tap
  target.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'touch' && !hooks.tapWords()) hooks.touched();
    pressed = null;
    if (!e.isPrimary || e.button !== 0 || hooks.onFullButton(e.target)) return;
    pressed = { id: e.pointerId, x: e.clientX, y: e.clientY };
  });
  target.addEventListener('pointermove', (e) => {
    if (e.pointerType === 'mouse') hooks.showFull();
    if (pressed && e.pointerId === pressed.id &&
        Math.hypot(e.clientX - pressed.x, e.clientY - pressed.y) > BBSTRO_TAP_SLOP) pressed = null;
  });
  target.addEventListener('pointercancel', () => { pressed = null; });
  target.addEventListener('pointerup', (e) => {
    if (!pressed || e.pointerId !== pressed.id) return;
    const moved = Math.hypot(e.clientX - pressed.x, e.clientY - pressed.y);
    pressed = null;
    if (moved > BBSTRO_TAP_SLOP) return;
    hooks.showFull();
    const state = hooks.state();
    if (state === 'ready' || state === 'ended') hooks.start();
    else if (state === 'running' || state === 'starting') hooks.type({ code: 'Space', key: ' ', mods: 0 });
  });

  target.addEventListener('keydown', (e) => {
    const { act, prevent } = bbstroKeyAction(e, hooks.state());
    if (prevent) e.preventDefault();
    if (act === 'full') hooks.full();
    else if (act === 'start') hooks.start();
    else if (act === 'type') hooks.type(bbstroKeyOf(e, hooks.keyMods));
  });
}

// Full screen (Alt+Enter, or the page's button); on a phone it turns the
// screen to landscape where the browser offers that, so that the text
// screen is as large as the phone allows. coarse(): whether the pointer is
// a finger. The button shows while the pointer moves and after a tap, and
// goes two seconds after the last.
function bbstroFullScreen(doc, button, coarse, screen) {
  function toggle() {
    if (doc.fullscreenElement) {
      doc.exitFullscreen().catch(() => {});
    } else if (doc.documentElement.requestFullscreen) {
      doc.documentElement.requestFullscreen().then(() => {
        if (coarse() && screen.orientation && typeof screen.orientation.lock === 'function') {
          screen.orientation.lock('landscape').catch(() => {});
        }
      }, () => {});
    }
  }

  let timer = null;
  function show() {
    if (!doc.documentElement.requestFullscreen) return;
    button.hidden = false;
    clearTimeout(timer);
    timer = setTimeout(() => { button.hidden = true; }, 2000);
  }
  button.addEventListener('click', (e) => {
    e.stopPropagation();
    toggle();
    show();
  });
  return { toggle, show };
}

if (typeof module === "object") module.exports = { bbstroKeyOf, bbstroKeyAction, bbstroListenInput, bbstroFullScreen, BBSTRO_MODIFIER_CODES, BBSTRO_TAP_SLOP };
