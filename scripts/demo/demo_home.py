"""Makes a throwaway demo home for Nimbrel, ready to send through.

    python3 demo_home.py DIR

DIR becomes Nimbrel's program directory and settings folder (nimbrel --home DIR), configured past
the first run, with:
  gnupg/          the demo user's GnuPG home: the user's own key and the public keys of every
                  sample remailer and of the sample nym server
  remailer-keys/  a GnuPG home with the secret keys of those remailers and of the nym server,
                  which scripts/demo-peel uses to open each hop
  mail/           where the demo's SMTP server stores each message it receives
  PUBKEYS.OUT     the key listing, made through the PGP launcher as Nimbrel makes it
  addresses.txt   a small address book
Nothing outside DIR is read or written, apart from the shipped data files it copies.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys

SOURCE = pathlib.Path(__file__).resolve().parents[2]
DATA = SOURCE / "data"

DEMO_USER = "Demo User <demo@nimbrel.example>"
DEMO_ADDRESS = "demo@nimbrel.example"
NYM_SERVER_USER = "Pseudonymous Remailer <alias@nym.example.net>"
ADDRESS_BOOK = ["friend@nimbrel.example", "alt.test", "editor@newspaper.example"]


def remailer_addresses():
    """The address of every remailer in the shipped remailer list, in list order."""
    lines = (DATA / "CPMAILERS.TXT").read_text(encoding="latin-1").splitlines()[3:]
    addresses = []
    for line in lines:
        address = line[9:42].strip()
        if "@" in address:
            addresses.append(address)
    return addresses


def gpg(home, *arguments, stdin=None):
    result = subprocess.run(
        ["gpg", "--homedir", str(home), "--batch", "--quiet", *arguments],
        input=stdin, capture_output=True, check=False)
    if result.returncode != 0:
        sys.exit(f"gpg {' '.join(arguments)} failed:\n{result.stderr.decode(errors='replace')}")
    return result.stdout


def new_gnupg_home(path):
    path.mkdir(mode=0o700)
    # Keys are made quickly and without questions; nothing here is a real secret.
    (path / "gpg-agent.conf").write_text("allow-loopback-pinentry\n")


def make_key(home, user_id):
    gpg(home, "--pinentry-mode", "loopback", "--passphrase", "", "--quick-gen-key", user_id,
        "future-default", "default", "never")


def write_settings(home):
    lines = [
        "[PGP Info]",
        f"PGPPath={home}",
        "ViaCrypt=false",
        f"KeyID={DEMO_USER}",
        "PGPTempFile=nimbrel",
        # "Auto-close PGP": the PGP console closes after each run that went well.
        "PGPClose=true",
        "[Mailer Info]",
        "Emailer=Compose: (no subject)",
        "Header1=To:",
        "Header2=Subject:",
        "Header3=CC:",
        "Header4=BCC:",
        "Header5=",
        "Header6=",
        "[Options]",
        f"AddressBook={home / 'addresses.txt'}",
        f"EmailAddress={DEMO_ADDRESS}",
        "RealName=Demo User",
        "ServerName=127.0.0.1",
        "ServerDelay=0",
        "[NYMSRV]",
        "nym=",
        "fullNym=",
    ]
    (home / "NIMBREL.INI").write_bytes(("\r\n".join(lines) + "\r\n").encode())


def write_key_listing(home, environment):
    listing = subprocess.run([str(home / "nmpgpx.pif"), "-kv"], env=environment,
                             capture_output=True, check=False)
    if listing.returncode != 0:
        sys.exit("the key listing failed:\n" + listing.stderr.decode(errors="replace"))
    (home / "PUBKEYS.OUT").write_bytes(listing.stdout)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: demo_home.py DIR")
    home = pathlib.Path(sys.argv[1]).resolve()
    home.mkdir(parents=True, exist_ok=True)
    if any(home.iterdir()):
        sys.exit(f"{home} is not empty")

    user_keys = home / "gnupg"
    remailer_keys = home / "remailer-keys"
    new_gnupg_home(user_keys)
    new_gnupg_home(remailer_keys)
    make_key(user_keys, DEMO_USER)
    for address in remailer_addresses():
        make_key(remailer_keys, f"Demo Remailer <{address}>")
    make_key(remailer_keys, NYM_SERVER_USER)
    gpg(user_keys, "--import", stdin=gpg(remailer_keys, "--armor", "--export"))

    # The shipped files; the nym server's key is the demo's own, so a nym request can be read.
    for item in DATA.iterdir():
        if item.is_file():
            shutil.copy2(item, home / item.name)
    (home / "nymkey.txt").write_bytes(
        gpg(remailer_keys, "--armor", "--export", "alias@nym.example.net"))
    (home / "mail").mkdir()
    (home / "addresses.txt").write_text("\n".join(ADDRESS_BOOK) + "\n")
    write_settings(home)

    environment = dict(os.environ, GNUPGHOME=str(user_keys), NIMBREL_PGP_BATCH="1")
    write_key_listing(home, environment)


if __name__ == "__main__":
    main()
