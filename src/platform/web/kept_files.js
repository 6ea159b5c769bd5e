// The program's two file steps that must be kept in the browser's storage
// before it goes on, in place of emscripten's own (linked with
// --js-library): the flush of a file or a directory, and the rename. The
// page (page.js) keeps the files; each step waits for it, as a flush waits
// for a disk, and fails when the storage refuses, as on a full disk. The
// flush of emscripten 3.1.6 waited for a sync that never ended when the
// storage was full, and then said it had succeeded whatever the sync said;
// its rename was kept only by a later sync, after the program had reported
// the save done.
mergeInto(LibraryManager.library, {
  fd_sync__deps: ['$FS', '$SYSCALLS', '$Asyncify'],
  fd_sync: function (fd) {
    return Asyncify.handleSleep(function (wakeUp) {
      var path;
      try {
        path = SYSCALLS.getStreamFromFD(fd).path;
      } catch (e) {
        if (!(e instanceof FS.ErrnoError)) throw e;
        wakeUp(e.errno);
        return;
      }
      Module.quarryfall.flushKept(path).then(function (kept) { wakeUp(kept ? 0 : {{{ cDefine('EIO') }}}); });
    });
  },

  // Called only through ASYNCIFY_IMPORTS (web.cmake), so that it may wait.
  __syscall_renameat__deps: ['$FS', '$SYSCALLS', '$Asyncify'],
  __syscall_renameat: function (olddirfd, oldpath, newdirfd, newpath) {
    return Asyncify.handleSleep(function (wakeUp) {
      var kept;
      try {
        var from = SYSCALLS.calculateAt(olddirfd, SYSCALLS.getStr(oldpath));
        var to = SYSCALLS.calculateAt(newdirfd, SYSCALLS.getStr(newpath));
        kept = Module.quarryfall.renameKept(from, to);
      } catch (e) {
        if (!(e instanceof FS.ErrnoError)) throw e;
        wakeUp(-e.errno);
        return;
      }
      kept.then(function (done) { wakeUp(done ? 0 : -{{{ cDefine('ENOSPC') }}}); });
    });
  },
});
