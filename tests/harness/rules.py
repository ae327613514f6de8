"""Monitoring rules, as the daemon pushes them."""


def rule(kind, name=None, match=None, **condition):
    """With one condition, which takes `threshold` and `mask`."""
    pattern = {} if match is None else {"regex_match": match}
    return {"rule_type": kind, "rule_name": name or kind, **pattern,
            "conditions": [{"condition_id": 1, "severity": "warning", **condition}]}


def monitoring(*rules):
    """A configuration with those rules, numbered in their order."""
    return {"monitor": {"rules": [{"rule_id": number} | each for number, each in enumerate(rules)]}}
