#!/usr/bin/env python3
"""A stand-in for the web-analytics service's measurement endpoint.

Listens on a free port of 127.0.0.1 and prints "listening <port>". Every POST is recorded on
standard output as it arrives, then answered 200 with an empty body:

    hit <method> <path>
    header <name>: <value>      (one line each, in the order received)
    body <the body's bytes as text>
    answered 200 | closed

Commands on standard input, one a line, each acknowledged with "ok <command>":
    close <n>   the next n requests are read whole and closed without an answer
The recorder runs until it is ended by a signal; the end of standard input changes nothing.
"""
import http.server
import sys
import threading

lock = threading.Lock()
closes_left = 0


def emit(lines):
    with lock:
        sys.stdout.write("".join(line + "\n" for line in lines))
        sys.stdout.flush()


def take_close():
    global closes_left
    with lock:
        if closes_left > 0:
            closes_left -= 1
            return True
        return False


class Recorder(http.server.BaseHTTPRequestHandler):
    timeout = 30  # a silent peer does not hold the recorder for ever

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("latin-1")
        lines = ["hit POST " + self.path]
        lines += ["header %s: %s" % (name, value) for name, value in self.headers.items()]
        lines.append("body " + body)
        if take_close():
            lines.append("closed")
            emit(lines)
            self.close_connection = True
            return
        lines.append("answered 200")
        emit(lines)
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, format, *args):
        pass


def read_commands():
    global closes_left
    for line in sys.stdin:
        words = line.split()
        if len(words) == 2 and words[0] == "close" and words[1].isdigit():
            with lock:
                closes_left += int(words[1])
            emit(["ok " + " ".join(words)])
        elif words:
            emit(["unknown command " + line.strip()])


def main():
    server = http.server.HTTPServer(("127.0.0.1", 0), Recorder)
    emit(["listening %d" % server.server_address[1]])
    threading.Thread(target=read_commands, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
