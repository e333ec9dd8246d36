"""Waits until something listens on a loopback port: wait_for_port.py PORT PID.

Fails at once when process PID has ended (the server could not start), else after 15 seconds.
"""

import os
import socket
import sys
import time

port, pid = int(sys.argv[1]), int(sys.argv[2])
deadline = time.monotonic() + 15
while time.monotonic() < deadline:
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        sys.exit(f"the demo's SMTP server did not start on port {port}")
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            sys.exit(0)
    except OSError:
        time.sleep(0.05)
sys.exit(f"nothing listens on port {port}")
