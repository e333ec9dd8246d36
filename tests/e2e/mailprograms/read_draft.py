#!/usr/bin/env python3
"""Prints the To, Subject and plain-text body of a mail program's saved draft as JSON.

    read_draft.py PATH

PATH is a draft folder (MH or Maildir: the newest message file in it or below it counts) or an
mbox file (its last message counts). Prints nothing and exits 1 when there is no draft yet.
"""
import email
import email.policy
import json
import mailbox
import os
import sys


def newest_message_file(folder):
    newest = None
    for root, dirs, files in os.walk(folder):
        dirs[:] = [d for d in dirs if d in ("cur", "new")]
        for name in files:
            if name.startswith("."):
                continue
            path = os.path.join(root, name)
            key = (os.path.getmtime(path), name)
            if newest is None or key > newest[0]:
                newest = (key, path)
    return newest[1] if newest else None


def read_message(path):
    if os.path.isdir(path):
        found = newest_message_file(path)
        if found is None:
            return None
        with open(found, "rb") as file:
            return email.message_from_binary_file(file, policy=email.policy.default)
    if not os.path.isfile(path):
        return None
    messages = list(mailbox.mbox(path, factory=None))
    if not messages:
        return None
    return email.message_from_bytes(messages[-1].as_bytes(), policy=email.policy.default)


def plain_body(message):
    part = message.get_body(preferencelist=("plain",))
    if part is None:
        return ""
    payload = part.get_payload(decode=True) or b""
    charset = part.get_content_charset()
    try:
        return payload.decode(charset or "utf-8")
    except (LookupError, UnicodeDecodeError):
        return payload.decode("utf-8", errors="replace")


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    message = read_message(sys.argv[1])
    if message is None:
        return 1
    print(json.dumps({
        "to": str(message.get("To", "")),
        "cc": str(message.get("Cc", "")),
        "subject": str(message.get("Subject", "")),
        "body": plain_body(message),
    }))
    return 0


if __name__ == "__main__":
    sys.exit(main())
