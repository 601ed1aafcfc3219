# Lock: first come, first served. release() hands the lock straight to the longest waiter, so
# a task that asks later cannot overtake it.

from . import core


class Lock:
    def __init__(self):
        self._locked = False
        self._waiting = core.TaskQueue()
        self._handed_to = None

    def locked(self):
        return self._locked

    async def acquire(self):
        if not self._locked:
            self._locked = True
            return True
        try:
            await self._waiting
        except core.CancelledError:
            # Cancelled after the lock was handed over: pass it on.
            if self._handed_to is core.current_task():
                self._handed_to = None
                self.release()
            raise
        self._handed_to = None
        return True

    def release(self):
        if not self._locked:
            raise RuntimeError("Lock is not acquired.")
        if self._waiting:
            t = self._waiting.pop()
            self._handed_to = t
            core._queue.push(t)
        else:
            self._locked = False

    async def __aenter__(self):
        return await self.acquire()

    async def __aexit__(self, exc_type, exc, tb):
        self.release()
