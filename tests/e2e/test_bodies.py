"""The copies of an inspected request's two bodies are true, and the script still gets its own."""

import base64
import hashlib

import pytest
from harness.servers import SERVERS

PARSE = "[$fields, $files] = request_parse_body(); echo $fields['a'], count($files);"
DIGEST = "echo hash_file('md5', 'php://input');"
FORM = "application/x-www-form-urlencoded"
MULTIPART = (b'--x\r\nContent-Disposition: form-data; name="a"\r\n\r\none\r\n'
             b'--x\r\nContent-Disposition: form-data; name="f"; filename="f"\r\n\r\n' + b"f" * 40000 + b"\r\n--x--\r\n")
LIMIT = 16 << 20
HUGE = bytes(range(32, 127)) * (LIMIT // 90)


@pytest.mark.parametrize("sapi", SERVERS)
def test_request_body(start, sapi):
    site = start(sapi, inspector=True)
    for method, content_type, body, code, text in [
        ("PUT", FORM, b"a=one", PARSE, "one0"),
        ("PATCH", "multipart/form-data; boundary=x", MULTIPART, PARSE, "one1"),
        ("POST", FORM, b"a=one", "echo $_POST['a'], file_get_contents('php://input');", "onea=one"),
        ("PUT", "text/plain", b"never read", "echo 'page';", "page"),
        ("PUT", "text/plain", HUGE, DIGEST, hashlib.md5(HUGE).hexdigest()),
    ]:
        # A process that exits gives the daemon only half a second.
        if sapi == "cgi" and body is HUGE:
            continue
        page = site.inspect(code, method=method, headers={"Content-Type": content_type}, body=body)
        assert page.text == text
        copy = page.report.one("rinit_data")["request"]["post_data"]["body"].encode()
        assert copy == (base64.b64encode(body) if len(body) <= LIMIT else body[:LIMIT] + b"...cut..."), code


def test_response_body_ends_where_the_script_finishes_the_request(start):
    page = start(inspector=True).inspect("echo 'sent'; fastcgi_finish_request(); echo 'lost';")
    assert page.body == base64.b64decode(page.report.one("rshutdown_data")["response"]["body"]["body"]) == b"sent"
