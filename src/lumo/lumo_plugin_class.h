// The PHP class of lumo_plugin.stub.php.
#pragma once

// Only during module start-up.
void register_lumo_plugin_class();
