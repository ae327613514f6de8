/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: ffa808c93cb115803ec0787a45320b799331de94 */

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_OrvaneSensitiveValue___construct, 0, 0, 1)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_OrvaneSensitiveValue_getValue, 0, 0, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_OrvaneSensitiveValue___debugInfo, 0, 0, IS_ARRAY, 0)
ZEND_END_ARG_INFO()

ZEND_METHOD(OrvaneSensitiveValue, __construct);
ZEND_METHOD(OrvaneSensitiveValue, getValue);
ZEND_METHOD(OrvaneSensitiveValue, __debugInfo);

/* ZEND_FE_END must stay last, since the engine reads the table up to it. */
static const zend_function_entry class_OrvaneSensitiveValue_methods[] = {
	ZEND_ME(OrvaneSensitiveValue, __construct, arginfo_class_OrvaneSensitiveValue___construct, ZEND_ACC_PUBLIC)
	ZEND_ME(OrvaneSensitiveValue, getValue, arginfo_class_OrvaneSensitiveValue_getValue, ZEND_ACC_PUBLIC)
	ZEND_ME(OrvaneSensitiveValue, __debugInfo, arginfo_class_OrvaneSensitiveValue___debugInfo, ZEND_ACC_PUBLIC)
	ZEND_FE_END
};

/* Adds the class to the engine's class table and returns its entry. */
static zend_class_entry *register_class_OrvaneSensitiveValue(void)
{
	zend_class_entry ce, *class_entry;

	INIT_CLASS_ENTRY(ce, "OrvaneSensitiveValue", class_OrvaneSensitiveValue_methods);
	/* The class cannot be extended or given undeclared properties, and serialize() throws for its
	   objects. */
	class_entry = zend_register_internal_class_with_flags(&ce, NULL, ZEND_ACC_FINAL|ZEND_ACC_NO_DYNAMIC_PROPERTIES|ZEND_ACC_NOT_SERIALIZABLE);

	zval property_value_default_value;
	/* Undefined means that the typed property starts uninitialised, not null: reading it before it
	   is assigned throws an Error. */
	ZVAL_UNDEF(&property_value_default_value);
	/* The name is one of the engine's known interned strings, so there is nothing to release here.
	   Readonly allows one assignment, from inside the class, and MAY_BE_ANY is the mask for mixed. */
	zend_declare_typed_property(class_entry, ZSTR_KNOWN(ZEND_STR_VALUE), &property_value_default_value, ZEND_ACC_PRIVATE|ZEND_ACC_READONLY, NULL, (zend_type) ZEND_TYPE_INIT_MASK(MAY_BE_ANY));

	return class_entry;
}
