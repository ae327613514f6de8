import contextlib
import sys

import pytest
from harness import BUILD, Site

# The generated message classes, for tests that play the daemon themselves.
sys.path.append(str(BUILD / "proto-py"))


@pytest.fixture
def start():
    """Starts a Site, which ends with the test."""
    with contextlib.ExitStack() as sites:
        yield lambda *arguments, **options: sites.enter_context(Site(*arguments, **options))
