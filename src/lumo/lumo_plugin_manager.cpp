#include "lumo/lumo_plugin_manager.h"

#include "core/php/tessary_guard.h"
#include "ycommon/ydirectory_scanner.h"
#include "ycommon/ylogger.h"

namespace {

// As the engine runs a script, but with variables of its own in place of the page's globals. After a bailout
// their table points into a frame that is gone, and is abandoned with it.
void execute_in_own_scope(zend_op_array& code) {
  zend_array* variables = zend_new_array(0);
  zend_execute_data* call = zend_vm_stack_push_call_frame(
      ZEND_CALL_TOP_CODE | ZEND_CALL_HAS_SYMBOL_TABLE, reinterpret_cast<zend_function*>(&code), 0, nullptr);
  call->symbol_table = variables;
  zend_init_code_execute_data(call, &code, nullptr);
  zend_execute_ex(call);
  zend_vm_stack_free_call_frame(call);
  zend_array_release(variables);
}

// Where the file's own code stood when `exit` unwound it, also from a function that it called; 0 when that
// cannot be told.
uint32_t exit_line(const zend_op_array& code) {
  const zend_op* at = EG(opline_before_exception);
  if (!EG(exception) || !zend_is_unwind_exit(EG(exception))) return 0;
  return at >= code.opcodes && at < code.opcodes + code.last ? at->lineno : 0;
}

void run_file(const std::string& path, uint32_t& exited_on) {
  zend_file_handle file;
  zend_stream_init_filename(&file, path.c_str());
  zend_op_array* code = zend_compile_file(&file, ZEND_REQUIRE);
  zend_destroy_file_handle(&file);
  if (!code) return;
  if (!EG(exception)) {
    execute_in_own_scope(*code);
    exited_on = exit_line(*code);
  }
  zend_destroy_static_vars(code);
  destroy_op_array(code);
  efree(code);
}

// The opcode cache lists what it serves among the page's included files.
void hide_from_page(const std::string& path) {
  std::error_code error;
  const std::string real = std::filesystem::canonical(path, error);
  zend_hash_str_del(&EG(included_files), real.data(), real.size());
}

void loadPlugin(const std::string& path) {
  YLOG(Trace, "Loading Lumo plugin {}", path);
  uint32_t exited_on = 0;
  const Tessary::GuardResult result = Tessary::guarded([&] { run_file(path, exited_on); });
  hide_from_page(path);
  if (result) {
    YLOG(Debug, "Loaded Lumo plugin {}", path);
    return;
  }
  YLOG(Warning, "Failed to compile {}", path);
  if (result.outcome == Tessary::GuardResult::Outcome::Exited) {
    if (exited_on) {
      YLOG(Info, "{}: the file exited on line {}", path, exited_on);
    } else {
      YLOG(Info, "{}: the file exited", path);
    }
  } else if (!result.message.empty()) {
    YLOG(Info, "{}: {}", path, result.message);
  }
}

}  // namespace

void LumoPluginManager::loadPlugins(const std::string& directory) {
  YUtils::DirectoryScanner scanner(directory, [](const std::string& error) { YLOG(Warning, "{}", error); });
  if (!scanner.scan("lumo.php", /*recursive=*/true)) return;
  // What the files leave behind is held by their plugins, or is garbage that can wait for the request's end.
  // Roots of theirs in the cycle collector's buffer would change the order in which the page's own garbage
  // is destroyed, and have the page's collection run the files' destructors.
  const bool was_protected = gc_protect(true);
  for (const std::string& path : scanner.paths()) loadPlugin(path);
  gc_protect(was_protected);
}

LumoPluginManager::~LumoPluginManager() {
  for (const LumoPlugin& plugin : plugins_) plugin.unlink();
}

LumoPlugin& LumoPluginManager::createPluginInstance(zval* object, std::string_view name) {
  LumoPlugin& plugin = plugins_.emplace_back(dispatcher, object, name, plugins_.size());
  plugin.link();
  YLOG(Trace, "created new LumoPlugin instance {} for {} ({})", fmt::ptr(&plugin), fmt::ptr(Z_OBJ_P(object)),
       name);
  return plugin;
}
