// Runs inside the game's own script, before it starts: the persistent folder on IndexedDB, read in
// before main() so the game starts on the stored progress, and synced out after every write.
(function () {
  var dataHome = '/persist';
  var sync = { busy: false, again: false, failed: false };

  function syncOut() {
    if (sync.busy) { sync.again = true; return; }
    sync.busy = true;
    FS.syncfs(false, function (err) {
      sync.busy = false;
      if (err) { sync.failed = true; console.error('Progress could not be kept in this browser: ' + err); }
      if (sync.again) { sync.again = false; syncOut(); }
    });
  }

  Module.quorvanePersist = syncOut;
  Module.quorvanePersisted = function () { return !sync.busy && !sync.again; };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    ENV.XDG_DATA_HOME = dataHome;  // the game's folder is <XDG_DATA_HOME>/quorvane
    FS.mkdir(dataHome);
    FS.mount(IDBFS, {}, dataHome);
    addRunDependency('quorvane-persist');
    FS.syncfs(true, function (err) {
      if (err) console.error('Stored progress could not be read from this browser: ' + err);
      removeRunDependency('quorvane-persist');
    });
  });

  // A tab put away may be closed without another word: keep what was written. And the game
  // pauses at once, sound and all, as it does when a phone app goes to the background.
  if (typeof document !== 'undefined') {
    document.addEventListener('visibilitychange', function () {
      if (!Module.calledRun) return;
      var hidden = document.visibilityState === 'hidden';
      if (hidden) syncOut();
      if (Module._quorvane_page_hidden) Module._quorvane_page_hidden(hidden ? 1 : 0);
    });
  }
})();
