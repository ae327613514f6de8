"""A short form of `make soak`: too short to judge memory, long enough for each disturbance."""

import pytest
from soak import soak


@pytest.mark.parametrize("sapi", ["fpm", "apache"])
def test_every_feature_at_once_through_every_disturbance(sapi):
    soak(sapi, requests=3000, stages=1)
