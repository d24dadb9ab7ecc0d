"""A small client of Thunderbird's remote-control port: length-prefixed JSON over TCP.

Every message is "<bytes>:<json>". The server greets first; a command is [0, id, name, params] and its answer
[1, id, error, result]. Scripts run in the chrome context, where a returned promise is awaited.
"""
import json
import socket
import time


class MarionetteError(Exception):
    pass


class Marionette:
    def __init__(self, port, host="127.0.0.1", timeout=120.0):
        deadline = time.monotonic() + timeout
        last = None
        while True:
            try:
                self.sock = socket.create_connection((host, port), timeout=5)
                break
            except OSError as e:
                last = e
                if time.monotonic() > deadline:
                    raise MarionetteError(f"no remote-control port on {host}:{port}: {last}")
                time.sleep(0.2)
        self.sock.settimeout(timeout)
        self.buffer = b""
        self.next_id = 1
        self._read()  # the greeting
        self.command("WebDriver:NewSession", {})
        self.command("Marionette:SetContext", {"value": "chrome"})

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass

    def _read(self):
        while b":" not in self.buffer:
            self._fill()
        length, rest = self.buffer.split(b":", 1)
        size = int(length)
        self.buffer = rest
        while len(self.buffer) < size:
            self._fill()
        body, self.buffer = self.buffer[:size], self.buffer[size:]
        return json.loads(body)

    def _fill(self):
        chunk = self.sock.recv(65536)
        if not chunk:
            raise MarionetteError("the remote-control connection closed")
        self.buffer += chunk

    def command(self, name, params):
        ident = self.next_id
        self.next_id += 1
        body = json.dumps([0, ident, name, params]).encode()
        self.sock.sendall(str(len(body)).encode() + b":" + body)
        while True:
            answer = self._read()
            if answer[0] == 1 and answer[1] == ident:
                break
        if answer[2]:
            raise MarionetteError(f"{name}: {answer[2]}")
        return answer[3]

    def script(self, body, *args, timeout_ms=60000):
        """Runs body (a function body; `arguments` holds args) in the chrome context and returns its value."""
        result = self.command("WebDriver:ExecuteScript",
                              {"script": body, "args": list(args), "scriptTimeout": timeout_ms})
        return result.get("value") if isinstance(result, dict) else result
