"""Opens a message that the demo's SMTP server received, hop by hop, as the remailers would.

    python3 peel.py MESSAGE [DEMO-HOME]

For each hop it prints who receives the message, what that hop sees once it has decrypted its
layer with its own secret key (the demo's remailer-keys/ GnuPG home), and where it forwards
what is left. DEMO-HOME defaults to the folder above the message's mail/ folder.
"""

import pathlib
import re
import subprocess
import sys

ARMOUR = re.compile(rb"-----BEGIN PGP MESSAGE-----.*?-----END PGP MESSAGE-----", re.S)
# The headers with which a remailer is told where a message goes next.
FORWARD_HEADERS = ("Request-Remailing-To", "Anon-To", "X-Anon-To", "Anon-Post-To",
                   "Remix-To")


def lines_of(data):
    return data.replace(b"\r\n", b"\n").decode("utf-8", errors="replace").split("\n")


def split_message(data):
    """The mail headers (a dict of the first values) and the body lines."""
    lines = lines_of(data)
    headers = {}
    for at, line in enumerate(lines):
        if line == "":
            return headers, lines[at + 1:]
        name, _, value = line.partition(":")
        headers.setdefault(name.strip().lower(), value.strip())
    return headers, []


def command_blocks(body):
    """The remailer's own command block ("::" and the header lines up to an empty line) at the
    top of a body, and the lines after it, which it forwards. What follows, another "::" block
    or a "##" block of pasted headers, is for the next hop."""
    at = 0
    while at < len(body) and body[at] == "":
        at += 1
    if at >= len(body) or body[at].strip() != "::":
        return [], body[at:]
    block = {"kind": "::", "lines": []}
    at += 1
    while at < len(body) and body[at] != "":
        block["lines"].append(body[at])
        at += 1
    while at < len(body) and body[at] == "":
        at += 1
    return [block], body[at:]


def header_value(lines, name):
    for line in lines:
        key, _, value = line.partition(":")
        if key.strip().lower() == name.lower():
            return value.strip()
    return None


def decrypt(keys, armour):
    result = subprocess.run(["gpg", "--homedir", str(keys), "--batch", "--quiet", "--decrypt"],
                            input=armour, capture_output=True, check=False)
    if result.returncode != 0:
        return None, result.stderr.decode(errors="replace").strip()
    return result.stdout, None


def indent(lines):
    lines = list(lines)
    while lines and not lines[-1].strip():
        lines.pop()
    return "\n".join(("    | " + line).rstrip() for line in lines)


def forward_address(blocks):
    for block in blocks:
        for name in FORWARD_HEADERS:
            value = header_value(block["lines"], name)
            if value:
                return value
    return None


def has_commands(body):
    blocks, _ = command_blocks(body)
    return forward_address(blocks) is not None or any(
        header_value(b["lines"], "Encrypted") == "PGP" for b in blocks)


def peel(message, keys):
    headers, body = split_message(message.read_bytes())
    recipient = headers.get("x-envelope-to") or headers.get("to", "?")
    hop = 1
    while True:
        print(f"Hop {hop}: {recipient}")
        blocks, rest = command_blocks(body)
        if any(header_value(b["lines"], "Encrypted") == "PGP" for b in blocks):
            armour = ARMOUR.search("\n".join(rest).encode())
            if not armour:
                print("  is told the message is encrypted, but it holds no PGP message")
                return 1
            plaintext, error = decrypt(keys, armour.group(0))
            if plaintext is None:
                print(f"  cannot decrypt its layer: {error}")
                return 1
            body = lines_of(plaintext)
            print("  decrypts its layer with its own key and sees:")
            blocks, rest = command_blocks(body)
        else:
            print("  reads, in the clear:")
        print(indent(body).rstrip())
        forward = forward_address(blocks)
        if forward is None:
            print("  finds no remailer command: the message ends here")
            return 0
        latency = next((header_value(b["lines"], "Latent-Time") for b in blocks
                        if header_value(b["lines"], "Latent-Time")), None)
        print(f"  forwards what follows its commands to {forward}" +
              (f", held back {latency}" if latency else ""))
        recipient, body = forward, rest
        hop += 1
        if not has_commands(body):
            print(f"Delivered to {recipient}:")
            print(indent(body).rstrip())
            return 0


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: demo-peel MESSAGE [DEMO-HOME]")
    message = pathlib.Path(sys.argv[1]).resolve()
    home = pathlib.Path(sys.argv[2]) if len(sys.argv) == 3 else message.parent.parent
    keys = home / "remailer-keys"
    if not keys.is_dir():
        sys.exit(f"{keys} not found: name the demo home as the second argument")
    sys.exit(peel(message, keys))


if __name__ == "__main__":
    main()
