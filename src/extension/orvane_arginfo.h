/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: c4369dc8d7f0620e8b1254a50205c0e5fd2f2b73 */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_lumo_disable, 0, 0, IS_VOID, 0)
ZEND_END_ARG_INFO()

#define arginfo_lumo_enable arginfo_lumo_disable

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_monitor_custom_event, 0, 2, _IS_BOOL, 1)
	ZEND_ARG_TYPE_INFO(0, type, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, text, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, userData, IS_MIXED, 0, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, userSeverity, IS_LONG, 0, "-2")
ZEND_END_ARG_INFO()

#define arginfo_yent_monitor_custom_event arginfo_monitor_custom_event

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_monitor_custom_event_ex, 0, 3, _IS_BOOL, 1)
	ZEND_ARG_TYPE_INFO(0, type, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, text, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, ruleName, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, userData, IS_MIXED, 0, "null")
ZEND_END_ARG_INFO()

#define arginfo_yent_monitor_custom_event_ex arginfo_monitor_custom_event_ex

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_yent_codetracing_event, 0, 1, IS_LONG, 1)
	ZEND_ARG_TYPE_INFO(0, eventName, IS_STRING, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_MASK_EX(arginfo_orvaneinfo, 0, 0, MAY_BE_ARRAY|MAY_BE_BOOL)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, flags, IS_LONG, 0, "ORVANE_INFO_PRINT")
ZEND_END_ARG_INFO()

ZEND_FUNCTION(lumo_disable);
ZEND_FUNCTION(lumo_enable);
/* Declared once but listed twice below: the name with the yent_ prefix runs this same C function. */
ZEND_FUNCTION(monitor_custom_event);
ZEND_FUNCTION(monitor_custom_event_ex);
ZEND_FUNCTION(yent_codetracing_event);
/* A bare call prints, since the default flag is ORVANE_INFO_PRINT. */
ZEND_FUNCTION(orvaneinfo);

/* Ties each PHP name to its handler and argument info. ZEND_RAW_FENTRY takes name and handler
   apart, which lets the yent_ names share the handlers of the others. The engine is given no
   length and stops at the empty entry of ZEND_FE_END, so that has to stay last. */
static const zend_function_entry ext_functions[] = {
	ZEND_FE(lumo_disable, arginfo_lumo_disable)
	ZEND_FE(lumo_enable, arginfo_lumo_enable)
	ZEND_FE(monitor_custom_event, arginfo_monitor_custom_event)
	ZEND_RAW_FENTRY("yent_monitor_custom_event", zif_monitor_custom_event, arginfo_yent_monitor_custom_event, 0, NULL, NULL)
	ZEND_FE(monitor_custom_event_ex, arginfo_monitor_custom_event_ex)
	ZEND_RAW_FENTRY("yent_monitor_custom_event_ex", zif_monitor_custom_event_ex, arginfo_yent_monitor_custom_event_ex, 0, NULL, NULL)
	ZEND_FE(yent_codetracing_event, arginfo_yent_codetracing_event)
	ZEND_FE(orvaneinfo, arginfo_orvaneinfo)
	ZEND_FE_END
};

/* CONST_PERSISTENT keeps the constants from one request to the next, and module_number marks them
   as this module's. */
static void register_orvane_symbols(int module_number)
{
	/* These values have to match Flag in orvane_info.h. They are bits to be combined:
	   ORVANE_INFO_ARRAY | ORVANE_INFO_NO_PING is 6. */
	REGISTER_LONG_CONSTANT("ORVANE_INFO_PRINT", 1, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("ORVANE_INFO_ARRAY", 2, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("ORVANE_INFO_NO_PING", 4, CONST_PERSISTENT);
	/* Sets no bit and only spells out the default: ORVANE_INFO_PRINT | ORVANE_INFO_PING is still
	   1. */
	REGISTER_LONG_CONSTANT("ORVANE_INFO_PING", 0, CONST_PERSISTENT);
}
