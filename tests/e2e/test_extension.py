"""Loading, settings, logging and the life of the module."""

import json
import re
import subprocess

import pytest
from harness import BUILD, SERVERS, free_port

LIFE = ["PhpService/RequestStart", "PhpService/RequestEnd"]

INFO_ROWS = """
    ob_start(); (new ReflectionExtension('Orvane'))->info();
    preg_match_all('/(Orvane|Lumo|Monitoring|Code Tracing|Job Queue)\\W+Enabled/', strip_tags(ob_get_clean()), $rows);
    echo implode(',', $rows[1]);"""


@pytest.mark.parametrize("sapi", SERVERS)
def test_serves_a_page_and_shuts_down(start, sapi):
    site = start(sapi)
    page = site.run(INFO_ROWS)
    assert page.text == "Orvane,Lumo,Monitoring,Code Tracing,Job Queue"
    assert page.report.methods == LIFE

    site.server.stop()
    banners = site.log("ALWAYS")
    assert re.fullmatch(r"Orvane v3\.0\.0 \[#[0-9a-f]{7}\]", banners[0])
    assert re.fullmatch(r"Orvane for PHP 8\.5\.\d+ initialized", banners[1])
    assert "Orvane finalized" in banners


def test_every_hook_is_back_after_a_graceful_restart(start):
    site = start("apache", {"orvane.log_verbosity_level": 4})
    for attempt in range(3):
        page = site.run(f"try {{ throw new Exception('e{attempt}'); }} catch (Exception) {{ echo $v{attempt}; }}")
        assert page.report.methods == LIFE
        log = "\n".join(site.log())
        assert f"EXCEPTION:  Exception code: '0', msg: 'e{attempt}' at {site.root}/page{attempt}.php:1" in log
        assert f"ERROR: Undefined variable $v{attempt} at" in log
        site.server.reload()
    installed = re.findall(r"sapi_module.ub_write (\w+) -> (\w+)", "\n".join(site.log()))
    assert site.log().count("MINIT") == 4 and len(installed) >= 5
    assert all(old != new for old, new in installed)


@pytest.mark.parametrize("program, arguments, enabled, banner", [
    ("php", [], "Job Queue", "Orvane tracing disabled for this SAPI"),
    ("phpdbg", ["-qrr"], "", "Orvane Job Queue disabled for this SAPI"),
])
def test_stands_down_outside_the_web(start, program, arguments, enabled, banner):
    site = start(None, {"orvane.log_verbosity_level": 3})
    result = site.cli(INFO_ROWS + """
        echo '|', json_encode([monitor_custom_event('t', 'x'), yent_monitor_custom_event_ex('t', 'x', 'r'),
                               yent_codetracing_event('e'), lumo_enable(), class_exists('LumoPlugin')]);""",
                      *arguments, program=program)
    assert result.stdout.strip() == enabled + "|[false,false,null,null,false]"
    assert banner in site.log("ALWAYS")
    assert not site.log("WARNING") and site.log("DEBUG").count("No Tessary request instance") == 3


def test_all_tracing_switched_off(start):
    site = start(ini={f"orvane.{feature}.enable": 0 for feature in ("lumo", "codetracing", "monitor")})
    assert site.get(site.script(INFO_ROWS)).text == "Job Queue"
    site.server.stop()
    assert "Orvane tracing disabled because all the tracing functions are disabled" in site.log("ALWAYS")
    assert not site.daemon.reports()


def test_exports_only_the_entry_points():
    symbols = subprocess.check_output(["nm", "-D", "--defined-only", "-j", BUILD / "orvane.so"], text=True)
    assert symbols.split() == ["extension_version_info", "get_module", "zend_extension_entry"]


def test_settings(start):
    site = start(None, {"orvane.daemon_uri": ""})
    settings = json.loads(site.cli("echo json_encode(ini_get_all('orvane'));").stdout)
    assert len(settings) == 46
    assert settings["orvane.daemon_uri"]["local_value"] == "tcp://127.0.0.1:10090"
    system_only = {name.removeprefix("orvane.") for name, entry in settings.items() if entry["access"] == 4}
    assert system_only == set("""
        log_file log_file_cli log_verbosity_level use_php_error_log daemon_uri tmp_dir node_name cache_dir
        lumo.enable lumo.cookie_max_age lumo.plugin_dir codetracing.enable codetracing.enable_request
        codetracing.buffer_size monitor.enable jobqueue.enable jobqueue.daemon_connection_timeout""".split())


@pytest.mark.parametrize("verbosity, levels", [
    (255, {"ALWAYS"}), (258, {"ALWAYS", "INFO"}), (3, {"ALWAYS", "INFO", "DEBUG"})])
def test_verbosity_is_the_low_byte(start, verbosity, levels):
    site = start(None, {"orvane.log_verbosity_level": verbosity})
    site.cli("monitor_custom_event('t', 'x');")
    assert {line.split()[2] for line in site.log_file.read_text().splitlines()} == levels


def test_choice_of_log_file(start):
    site = start(None)
    own = site.directory / "cli.log"
    site.cli("", "-d", f"orvane.log_file_cli={own}")
    assert "Detected PHP CLI Mode" not in site.log() and "initialized" in own.read_text() and not site.log()
    assert site.cli("echo 'served';", "-d", "orvane.log_file=/nonexistent/orvane.log").stdout == "served"


def test_warnings_reach_the_php_error_log(start):
    site = start(None, {"orvane.use_php_error_log": 1})
    # Nothing listens there, and a failed connection is worth a warning.
    endpoint = f"tcp://127.0.0.1:{free_port()}"
    result = site.cli(f"""
        function connect() {{ try {{ (new Orvane\\JobQueue\\JobQueue('{endpoint}'))->getQueues(); }} catch (Exception $e) {{}} }}
        set_error_handler(function ($type, $message, $file) {{
            echo "$type $message ", basename($file), "\\n";
            connect();
        }});
        connect();
        echo "next\\n";
        connect();
        echo json_encode(monitor_custom_event('t', 'unhandled'));""")
    raised = f"2 Orvane: Cannot connect to {endpoint} jq_zmq.cpp"
    # An event that nothing handles is no fault.
    assert result.stdout.splitlines() == [raised, "next", raised, "false"]
    assert len(site.log("WARNING")) == 4


def test_sensitive_value_shows_nothing(start):
    page = start().run("""
        $value = new OrvaneSensitiveValue('secret');
        echo $value->getValue(), ' ', json_encode($value), ' ', preg_replace('/\\s+/', '', print_r($value, true));
        try { serialize($value); } catch (Exception) { echo ' refused'; }""")
    assert page.text == "secret {} OrvaneSensitiveValueObject() refused"
