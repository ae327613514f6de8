"""What the job-queue tests share: a way to check PHP expressions, and a daemon that answers as it is told."""

import json
import threading

import zmq
from orvane.rpc.jobqueue.v1 import jobqueue_pb2 as jq
from orvane.rpc.php.v1.types_pb2 import YVal
from orvane.rpc.v1 import daemon_pb2 as daemon
from orvane.wire.v1 import wire_pb2 as wire

PRELUDE = (
    r"use Orvane\JobQueue\{CLIJob, HTTPJob, Job, JobOptions, JobQueue, Queue, QueueDefinition, RecurringSchedule,"
    r" ScheduledTime};"
    r" function outcome($code) { try { return $code(); } catch (Throwable $e) {"
    r"   return str_replace(['Orvane\JobQueue\\', 'Exception\\'], '', $e::class . ' ' . $e->getMessage()); } }"
    r" function getters($object) { foreach (get_class_methods($object) as $name)"
    r"   if (preg_match('/^(get|will)/', $name)) $all[] = outcome($object->$name(...)); return $all; }"
    r" function stamp($date) { return $date?->format('Y-m-d H:i:s.u P'); }")


def check(site, cases, setup=""):
    """Each case is a PHP expression and its value, or its exception as "Class message". They run in order."""
    results = ",\n".join(f"outcome(fn() => {code})" for code, _ in cases)
    result = site.cli(f"{PRELUDE} {setup} echo json_encode([{results}]);")
    assert result.stdout.startswith("[") and result.returncode == 0, result
    for (code, expected), value in zip(cases, json.loads(result.stdout), strict=True):
        # As text, since False equals 0 and the order of keys matters.
        assert json.dumps(value) == json.dumps(expected), f"{code} gave {value!r}, not {expected!r}"


def attrs(values):
    """An AttrList; a dict among the values gives the YVal's fields itself."""
    fields = {bool: "bool_value", int: "int_value", bytes: "string_value"}
    return jq.AttrList(values={key: YVal(**(value if isinstance(value, dict) else {fields[type(value)]: value}))
                               for key, value in values.items()})


def queue(number, name=b"q", **fields):
    return {"id": {"id": number, "name": name}} | fields


METHODS = {1: "Login", 19: "HasQueue", 20: "GetQueue", 21: "GetDefaultQueue", 22: "GetQueues", 23: "IsQueueSuspended",
           24: "SuspendQueue", 25: "ResumeQueue", 29: "CreateQueue", 30: "ModifyQueue", 31: "DeleteQueue",
           33: "GetJob", 34: "GetJobs", 35: "ScheduleJob", 37: "DeleteJob"}
HANG_UP, SILENCE = object(), object()


class Peer:
    """A context manager. Each keyword lists the answers to a method, the last of which is repeated: a dict of
    the response's fields, a payload, a status code, HANG_UP or SILENCE. The default queue has the id 7."""

    def __init__(self, delays=None, **answers):
        """`delays` holds the seconds that the answer to a method waits."""
        self.answers = {"GetDefaultQueue": [{"queue": queue(7)}]} | answers
        self.delays = delays or {}
        self._closing = threading.Event()
        self.calls = []
        self._context = zmq.Context()
        self._socket = self._context.socket(zmq.ROUTER)
        self.endpoint = f"tcp://127.0.0.1:{self._socket.bind_to_random_port('tcp://127.0.0.1')}"
        self._thread = threading.Thread(target=self._serve)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *_):
        self._closing.set()
        self._context.term()
        self._thread.join()

    def received(self):
        """Each call by its method's name and its request, in order."""
        return [(name, getattr(daemon if name == "Login" else jq, name + "Request").FromString(payload))
                for name, payload in self.calls]

    def requests(self, method):
        return [request for name, request in self.received() if name == method]

    def _serve(self):
        try:
            while True:
                sender, frame = self._socket.recv_multipart()
                request = wire.Envelope.FromString(frame)
                reply = self._answer(request.rpc_request) if request.HasField("rpc_request") else {
                    "welcome": {"api_version": request.hello.api_versions[0]}}
                if reply is HANG_UP:
                    return
                if reply is not SILENCE:
                    self._socket.send_multipart(
                        [sender, wire.Envelope(sequence=request.sequence, **reply).SerializeToString()])
        except zmq.ContextTerminated:
            pass
        finally:
            self._socket.close(linger=0)

    def _answer(self, call):
        method = METHODS[call.method_id]
        self.calls.append((method, call.payload))
        self._closing.wait(self.delays.get(method, 0))
        answers = self.answers.get(method, [b""])
        answer = answers.pop(0) if len(answers) > 1 else answers[0]
        if isinstance(answer, dict):
            answer = getattr(jq, method + "Response")(**answer).SerializeToString()
        if isinstance(answer, bytes):
            return {"rpc_response": {"code": 1, "payload": answer}}
        return {"rpc_response": {"code": answer, "message": b"no %s"}} if isinstance(answer, int) else answer
