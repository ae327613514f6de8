"""The inspector without plugins: who is admitted, and what is reported of an admitted request."""

import pytest
from harness import Site


@pytest.fixture(scope="module")
def site():
    with Site(inspector=True, ini={"orvane.log_verbosity_level": 5}) as started:
        yield started


def test_the_first_token_found_decides(site):
    token = site.token
    cookie = [f"lumotok={token}; Max-Age=60"]
    for query, headers, admitted, set_cookie in [
        ("", {}, False, []),
        (f"lumotok={token}", {"Cookie": "lumotok=other"}, True, cookie),
        ("", {"Lumotok": token, "Cookie": "lumotok=other"}, True, []),
        ("lumotok[]=1", {"Cookie": f"lumotok={token}"}, True, []),
        ("lumotok=other", {"Lumotok": token}, False, []),
        ("", {"Lumotok": "other", "Cookie": f"lumotok={token}"}, False, []),
        (f"lumotok={token}", {"Lumo-Disable": "1"}, False, []),
        (f"lumotok={token}", {"Lumo-Disable": "10"}, True, cookie),
    ]:
        page = site.run("echo 'page';", query, headers=headers)
        tokens = [data["request"]["access_token"] for data in page.report.all("rinit_data")]
        assert (page.text, tokens, page.header("Set-Cookie")) == ("page", [token] * admitted, set_cookie), (query, headers)
    assert token not in site.log_file.read_text()
