"""The demo's SMTP server handler (aiosmtpd): keeps each received message whole.

    python3 -m aiosmtpd -n -l 127.0.0.1:PORT -c mailbox.Mailbox DIR

Message N is stored as DIR/messageN.eml exactly as it arrived (CRLF line ends), preceded by two
lines that tell its envelope: "X-Envelope-From:" and "X-Envelope-To:".
"""

import os
import pathlib


class Mailbox:
    def __init__(self, directory):
        self.directory = pathlib.Path(directory)
        self.count = len(list(self.directory.glob("message*.eml")))

    @classmethod
    def from_cli(cls, parser, *args):
        if len(args) != 1:
            parser.error("Mailbox needs the folder to store the messages in")
        return cls(args[0])

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        envelope_lines = (f"X-Envelope-From: {envelope.mail_from}\r\n"
                          f"X-Envelope-To: {', '.join(envelope.rcpt_tos)}\r\n").encode()
        name = self.directory / f"message{self.count}.eml"
        # Written under another name first, so a reader never sees half a message.
        partial = name.with_suffix(".partial")
        partial.write_bytes(envelope_lines + envelope.original_content)
        os.replace(partial, name)
        return "250 Message accepted for delivery"
