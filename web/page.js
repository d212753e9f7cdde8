// The page around the game: the loading bar, a tap before sound where the browser asks for one,
// no scrolling or zooming, and the few flags a link may pass to the game.
'use strict';
(function () {
  var loading = document.getElementById('loading');
  var fill = document.getElementById('fill');
  var status = document.getElementById('status');
  var tap = document.getElementById('tap');
  var canvas = document.getElementById('canvas');

  // Flags from the address (?device=handheld&seed=3&lang=pl). Only harmless ones: a link must not point a
  // player's game at another configuration service, so that one is taken only on a developer's
  // own machine.
  var local = location.hostname === '127.0.0.1' || location.hostname === 'localhost';
  // lang: a two-letter code (?lang=de) in place of the browser's language.
  var allowed = { device: /^(desktop|handheld)$/, seed: /^[0-9]{1,18}$/, lang: /^[A-Za-z]{2}$/ };
  if (local) {
    allowed['remote-config'] = /^https?:\/\/[^\s]+$/;
    allowed.scene = /^[A-Za-z]{1,40}$/;  // with bare, a development scene of a build that has them
    allowed.bare = /^$/;
  }
  var args = [];
  var query = new URLSearchParams(location.search);
  var touch = 'ontouchstart' in window || navigator.maxTouchPoints > 0;
  if (!query.has('device')) args.push('--device', touch ? 'handheld' : 'desktop');
  query.forEach(function (value, key) {
    if (allowed[key] && allowed[key].test(value)) args.push('--' + key, ...(value === '' ? [] : [value]));
    else console.warn('Quorvane: ignoring ' + key + ' in the address');
  });

  function show(fraction, text) {
    fill.style.width = Math.round(Math.max(0, Math.min(1, fraction)) * 100) + '%';
    if (text) status.textContent = text;
  }

  window.Module = {
    canvas: canvas,
    arguments: args,
    quorvane: { firstFrameMs: null, frames: 0 },
    // "Downloading data... (1234/5678)" while the resources come in.
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) show(Number(m[1]) / Number(m[2]), 'Loading…');
      else if (text) status.textContent = text === 'Running...' ? 'Starting…' : 'Loading…';
    },
    onRuntimeInitialized: function () { show(1); },
    quorvaneFirstFrame: function () {
      Module.quorvane.firstFrameMs = performance.now();
      loading.classList.add('hidden');
      canvas.focus();
    },
    printErr: function (text) { console.warn(text); },
    print: function (text) { console.log(text); },
  };

  // Browsers keep sound off until the first touch or click: ask for one where that is so. The
  // tap lands on this layer, not on the game.
  try {
    var Ctx = window.AudioContext || window.webkitAudioContext;
    var probe = Ctx ? new Ctx() : null;
    if (probe && probe.state === 'suspended') {
      tap.classList.remove('hidden');
      tap.addEventListener('pointerup', function (e) {
        e.preventDefault();
        e.stopPropagation();
        probe.resume();
        var sdl = Module.SDL2 && Module.SDL2.audioContext;
        if (sdl && sdl.state === 'suspended') sdl.resume();
        tap.classList.add('hidden');
        canvas.focus();
      });
    }
    if (probe) setTimeout(function () { probe.close(); }, 60000);
  } catch (e) { /* no sound in this browser */ }

  // The page never scrolls or zooms under a finger.
  ['touchmove', 'gesturestart', 'gesturechange', 'dblclick'].forEach(function (type) {
    document.addEventListener(type, function (e) { e.preventDefault(); }, { passive: false });
  });

  window.addEventListener('error', function (e) {
    status.textContent = 'The game could not start in this browser.';
    loading.classList.remove('hidden');
    console.error(e.message);
  });
})();
