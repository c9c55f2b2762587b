#!/usr/bin/env python3
"""An SMTP server on loopback for the mail sender's tests.

Listens on 127.0.0.1 (and ::1 on the same port where it can) on a free port, prints
"PORT <n>" on standard output, and appends one JSON object per line to the events file for
each thing a client did: "connect", "auth" (login and whether it was accepted), "starttls",
"sni" (the server name the client sent during a TLS handshake), "message" (the received
message taken apart) and "quit". It stops by itself after --lifetime seconds, or as soon as
the process that started it is gone.

Modes: "plain" (AUTH LOGIN without TLS), "starttls" (AUTH only after STARTTLS), "nostarttls"
(no STARTTLS offered; AUTH allowed, so that a client that logs in anyway is seen), "ssl" (TLS
from the first byte) and "silent" (accepts connections and never says a word).
"""

import argparse
import asyncio
import base64
import email
import email.policy
import json
import logging
import os
import re
import ssl
import sys
import warnings
from email.header import decode_header, make_header

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Recorder:
    def __init__(self, path):
        self.path = path

    def __call__(self, event, **fields):
        fields["event"] = event
        with open(self.path, "a", encoding="utf-8") as events:
            events.write(json.dumps(fields) + "\n")


ENCODED_WORD = re.compile(r"=\?([^?]+)\?([bBqQ])\?([^?]*)\?=")


def whole_words(text):
    """Whether every RFC 2047 word in the text decodes on its own, as the standard asks."""
    for charset, kind, data in ENCODED_WORD.findall(text):
        try:
            if kind in "bB":
                octets = base64.b64decode(data)
            else:
                octets = re.sub(r"=([0-9A-Fa-f]{2})", lambda m: chr(int(m.group(1), 16)),
                                data.replace("_", " ")).encode("latin-1")
            octets.decode(charset, "strict")
        except (ValueError, LookupError):
            return False
    return True


def decoded(header):
    """A header's text by RFC 2047, blanks between encoded words dropped."""
    return str(make_header(decode_header(header)))


def describe(content):
    """The parts of a message as the tests check them, raw headers included."""
    raw = email.message_from_bytes(content, policy=email.policy.compat32)
    parsed = email.message_from_bytes(content, policy=email.policy.default)
    parts = []
    for part in parsed.walk():
        if part.is_multipart():
            continue
        payload = part.get_payload(decode=True) or b""
        parts.append({
            "contentType": part.get_content_type(),
            "charset": part.get_content_charset(),
            "transferEncoding": str(part.get("Content-Transfer-Encoding", "")).lower(),
            "disposition": part.get_content_disposition(),
            "filename": part.get_filename(),
            "payload": base64.b64encode(payload).decode("ascii"),
        })
    raw_headers = [str(value) for part in raw.walk() for value in part.values()]
    return {
        "rawSubject": raw.get("Subject", ""),
        "subject": decoded(raw.get("Subject", "")),
        "rawFrom": raw.get("From", ""),
        "from": decoded(raw.get("From", "")),
        "wholeWords": all(whole_words(value) for value in raw_headers),
        "to": str(parsed.get("To", "")),
        "headerNames": [name.lower() for name in raw.keys()],
        "multipart": parsed.is_multipart(),
        "parts": parts,
    }


class Handler:
    def __init__(self, record):
        self.record = record

    async def handle_DATA(self, server, session, envelope):
        self.record("message", mailFrom=envelope.mail_from, rcptTos=envelope.rcpt_tos,
                    tls=session.ssl is not None, **describe(envelope.original_content))
        return "250 Message accepted"

    async def handle_QUIT(self, server, session, envelope):
        self.record("quit")
        return "221 Bye"

    def handle_STARTTLS(self, server, session, envelope):
        self.record("starttls")
        return True


class RecordingSMTP(SMTP):
    # The prompts most servers send, which clients look for.
    AuthLoginUsernameChallenge = "Username:"
    AuthLoginPasswordChallenge = "Password:"

    def __init__(self, record, implicit_tls, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.record = record
        self.implicit_tls = implicit_tls

    def connection_made(self, transport):
        if self._original_transport is None and not getattr(self, "_seen_connection", False):
            self._seen_connection = True
            self.record("connect")
        super().connection_made(transport)
        if self.implicit_tls and self.session is not None:
            self.session.ssl = transport.get_extra_info("ssl_object")


def main():
    # Plain AUTH and failed handshakes are what some tests ask for; no warnings about them.
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.CRITICAL + 1)

    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", required=True,
                        choices=["plain", "starttls", "nostarttls", "ssl", "silent"])
    parser.add_argument("--events", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user", default="robot")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--lifetime", type=float, default=300)
    args = parser.parse_args()

    record = Recorder(args.events)
    tls = None
    if args.mode in ("starttls", "ssl"):
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(args.cert, args.key)
        tls.sni_callback = lambda sslobj, name, context: record("sni", name=name)

    def authenticator(server, session, envelope, mechanism, auth_data):
        accepted = (isinstance(auth_data, LoginPassword)
                    and auth_data.login == args.user.encode()
                    and auth_data.password == args.password.encode())
        login = auth_data.login.decode("utf-8", "replace") if auth_data else ""
        record("auth", mechanism=mechanism, login=login, accepted=accepted)
        return AuthResult(success=accepted, handled=False)

    def make_protocol():
        return RecordingSMTP(
            record, args.mode == "ssl", Handler(record),
            hostname="mail.test",
            tls_context=tls if args.mode == "starttls" else None,
            auth_required=True,
            auth_require_tls=args.mode == "starttls",
            authenticator=authenticator)

    async def silent(reader, writer):
        record("connect")
        await reader.read()  # until the client gives up
        writer.close()

    async def serve():
        loop = asyncio.get_running_loop()
        server_ssl = tls if args.mode == "ssl" else None

        async def listen(host, port):
            if args.mode == "silent":
                return await asyncio.start_server(silent, host, port)
            return await loop.create_server(make_protocol, host, port, ssl=server_ssl)

        servers = [await listen("127.0.0.1", 0)]
        port = servers[0].sockets[0].getsockname()[1]
        try:
            servers.append(await listen("::1", port))
        except OSError:
            pass
        print(f"PORT {port}", flush=True)
        parent = os.getppid()
        deadline = loop.time() + args.lifetime
        while loop.time() < deadline and os.getppid() == parent:
            await asyncio.sleep(0.2)
        for server in servers:
            server.close()

    asyncio.run(serve())


if __name__ == "__main__":
    sys.exit(main())
