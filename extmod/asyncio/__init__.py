# asyncio for the board: tasks run concurrently on the _asyncio accelerator. Copy this
# directory to /lib on the drive.

from .core import (CancelledError, InvalidStateError, Loop, create_task, current_task, ensure_future, get_event_loop,
                   new_event_loop, run, sleep, sleep_ms, wait_readable, wait_writable)
from .core import Task
from .event import Event
from .funcs import gather, wait_for, wait_for_ms
from .lock import Lock

TimeoutError = TimeoutError
