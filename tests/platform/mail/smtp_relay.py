#!/usr/bin/python3
"""A mail relay on loopback for the mail tests, started and stopped by the test itself.

Modes:
  starttls     STARTTLS required before anything, AUTH required (the way a submission relay is)
  plain        no STARTTLS at all, AUTH offered in the clear (a client must refuse to sign in)
  refuse-auth  like starttls, but every sign-in is refused
  hang         accepts connections and never says a word

Writes to FOLDER: "port" once it listens, "events" (one line per command seen: EHLO, STARTTLS,
AUTH <mechanism>, CREDENTIALS <login> <right|wrong>), and each message as "message-N.eml" with
"envelope-N.txt" (MAIL FROM, then one RCPT TO a line). Ends by itself after --lifetime seconds.
"""

import argparse
import logging
import os
import signal
import socket
import ssl
import sys
import threading
import time
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--mode", default="starttls", choices=["starttls", "plain", "refuse-auth", "hang"])
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user", default="")
    parser.add_argument("--password-file", default="")
    parser.add_argument("--lifetime", type=float, default=120.0)
    options = parser.parse_args()
    # The tests read the events file; the relay's own complaints about refused handshakes (which
    # the tests cause on purpose) would only bury their output.
    warnings.simplefilter("ignore")
    for name in ("mail.log", "asyncio"):
        logging.getLogger(name).setLevel(logging.CRITICAL)

    folder = options.folder
    password = ""
    if options.password_file:
        with open(options.password_file, encoding="utf-8") as f:
            password = f.read()
    lock = threading.Lock()
    count = [0]

    def record(line):
        with lock:
            with open(os.path.join(folder, "events"), "a", encoding="utf-8") as f:
                f.write(line + "\n")

    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())

    if options.mode == "hang":
        probe.listen(8)
        held = []

        def accept():
            while not stop.is_set():
                try:
                    connection, _ = probe.accept()
                except OSError:
                    return
                record("CONNECT")
                held.append(connection)

        threading.Thread(target=accept, daemon=True).start()
        controller = None
    else:
        probe.close()

        class Handler:
            async def handle_DATA(self, server, session, envelope):
                with lock:
                    count[0] += 1
                    n = count[0]
                with open(os.path.join(folder, f"message-{n}.eml"), "wb") as f:
                    f.write(envelope.original_content)
                with open(os.path.join(folder, f"envelope-{n}.txt"), "w", encoding="utf-8") as f:
                    f.write(envelope.mail_from + "\n")
                    for to in envelope.rcpt_tos:
                        f.write(to + "\n")
                return "250 Message accepted for delivery"

        def authenticator(server, session, envelope, mechanism, data):
            login = data.login.decode("utf-8", "replace") if isinstance(data.login, bytes) else str(data.login)
            given = data.password.decode("utf-8", "replace") if isinstance(data.password, bytes) else str(data.password)
            right = login == options.user and given == password and options.mode != "refuse-auth"
            record(f"CREDENTIALS {login} {'right' if right else 'wrong'}")
            return AuthResult(success=right, handled=False)

        class RecordingSMTP(SMTP):
            async def smtp_EHLO(self, hostname):
                record("EHLO")
                return await super().smtp_EHLO(hostname)

            async def smtp_STARTTLS(self, arg):
                record("STARTTLS")
                return await super().smtp_STARTTLS(arg)

            async def smtp_AUTH(self, arg):
                record("AUTH " + (arg.split()[0] if arg else ""))
                return await super().smtp_AUTH(arg)

        kwargs = dict(auth_required=True, authenticator=authenticator, server_hostname="relay.test")
        if options.mode == "plain":
            kwargs.update(auth_require_tls=False)
        else:
            context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            context.load_cert_chain(options.cert, options.key)
            kwargs.update(tls_context=context, require_starttls=True)

        class RecordingController(Controller):
            def factory(self):
                return RecordingSMTP(self.handler, **self.SMTP_kwargs)

        controller = RecordingController(Handler(), hostname="127.0.0.1", port=port, **kwargs)
        controller.start()

    with open(os.path.join(folder, "port.tmp"), "w") as f:
        f.write(str(port))
    os.rename(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))

    deadline = time.monotonic() + options.lifetime
    while not stop.is_set() and time.monotonic() < deadline:
        stop.wait(0.2)
    if controller:
        controller.stop()
    else:
        probe.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
