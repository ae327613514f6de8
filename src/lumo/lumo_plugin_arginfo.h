/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: 1b062a4db330b99ef393cfe0ad6b0f9b05af8d9d */

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_LumoPlugin___construct, 0, 0, 1)
	ZEND_ARG_TYPE_INFO(0, namespace, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, enabled, _IS_BOOL, 0, "false")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_LumoPlugin_traceFunction, 0, 3, _IS_BOOL, 0)
	ZEND_ARG_TYPE_INFO(0, funcName, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, enterFunc, IS_CALLABLE, 1)
	ZEND_ARG_TYPE_INFO(0, leaveFunc, IS_CALLABLE, 1)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_LumoPlugin_untraceFunction, 0, 1, _IS_BOOL, 0)
	ZEND_ARG_TYPE_INFO(0, funcName, IS_STRING, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_LumoPlugin_hasTraceFunction arginfo_class_LumoPlugin_untraceFunction

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_LumoPlugin_setEnabledAfter, 0, 1, IS_VOID, 0)
	ZEND_ARG_TYPE_INFO(0, funcName, IS_STRING, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_LumoPlugin_setEnabled, 0, 0, IS_VOID, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, enable, _IS_BOOL, 0, "true")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_LumoPlugin_isEnabled, 0, 0, _IS_BOOL, 0)
ZEND_END_ARG_INFO()

ZEND_METHOD(LumoPlugin, __construct);
ZEND_METHOD(LumoPlugin, traceFunction);
ZEND_METHOD(LumoPlugin, untraceFunction);
/* Takes the argument info of untraceFunction through the define above, so the two signatures
   change together. */
ZEND_METHOD(LumoPlugin, hasTraceFunction);
ZEND_METHOD(LumoPlugin, setEnabledAfter);
ZEND_METHOD(LumoPlugin, setEnabled);
ZEND_METHOD(LumoPlugin, isEnabled);

/* Each row joins a handler to its argument info. The engine is given no count and reads up to the
   empty row of ZEND_FE_END, so that row must stay last. */
static const zend_function_entry class_LumoPlugin_methods[] = {
	ZEND_ME(LumoPlugin, __construct, arginfo_class_LumoPlugin___construct, ZEND_ACC_PUBLIC)
	ZEND_ME(LumoPlugin, traceFunction, arginfo_class_LumoPlugin_traceFunction, ZEND_ACC_PUBLIC)
	ZEND_ME(LumoPlugin, untraceFunction, arginfo_class_LumoPlugin_untraceFunction, ZEND_ACC_PUBLIC)
	ZEND_ME(LumoPlugin, hasTraceFunction, arginfo_class_LumoPlugin_hasTraceFunction, ZEND_ACC_PUBLIC)
	ZEND_ME(LumoPlugin, setEnabledAfter, arginfo_class_LumoPlugin_setEnabledAfter, ZEND_ACC_PUBLIC)
	ZEND_ME(LumoPlugin, setEnabled, arginfo_class_LumoPlugin_setEnabled, ZEND_ACC_PUBLIC)
	ZEND_ME(LumoPlugin, isEnabled, arginfo_class_LumoPlugin_isEnabled, ZEND_ACC_PUBLIC)
	ZEND_FE_END
};

static zend_class_entry *register_class_LumoPlugin(void)
{
	/* `ce` is a template on the stack. Registering copies it into memory that lasts, and
	   `class_entry` points to that copy, so later steps must use the latter. */
	zend_class_entry ce, *class_entry;

	INIT_CLASS_ENTRY(ce, "LumoPlugin", class_LumoPlugin_methods);
	/* Being final, the class has no subclasses with constructors of their own. Serializing an
	   object throws. Dynamic properties are allowed because the link to the native plugin is
	   stored in "_objectData", which the class does not declare. */
	class_entry = zend_register_internal_class_with_flags(&ce, NULL, ZEND_ACC_FINAL|ZEND_ACC_NOT_SERIALIZABLE|ZEND_ACC_ALLOW_DYNAMIC_PROPERTIES);

	/* sizeof counts the closing zero byte, so 23 - 1 gives the 22 characters of the name. The last
	   argument asks for a persistent string, as the class outlives a request. */
	zend_string *attribute_name_AllowDynamicProperties_class_LumoPlugin_0 = zend_string_init_interned("AllowDynamicProperties", sizeof("AllowDynamicProperties") - 1, 1);
	/* The flag above governs the engine's behaviour; the attribute shows the same fact to
	   reflection. It takes 0 arguments. */
	zend_add_class_attribute(class_entry, attribute_name_AllowDynamicProperties_class_LumoPlugin_0, 0);
	/* The attribute holds its own reference to the name, so this one can go. */
	zend_string_release(attribute_name_AllowDynamicProperties_class_LumoPlugin_0);

	return class_entry;
}
