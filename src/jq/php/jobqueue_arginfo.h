/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: d53ce2837e3528e07a265173ea2357ecefde6dcb */

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_Orvane_JobQueue_JobQueue___construct, 0, 0, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, endpoint, IS_STRING, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Orvane_JobQueue_JobQueue_getQueues, 0, 0, IS_ARRAY, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_JobQueue_getDefaultQueue, 0, 0, Orvane\\JobQueue\\Queue, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_JobQueue_getQueue, 0, 1, Orvane\\JobQueue\\Queue, 0)
	ZEND_ARG_TYPE_INFO(0, queueName, IS_STRING, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Orvane_JobQueue_JobQueue_hasQueue, 0, 1, _IS_BOOL, 0)
	ZEND_ARG_TYPE_INFO(0, queueName, IS_STRING, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_JobQueue_addQueue, 0, 1, Orvane\\JobQueue\\Queue, 0)
	ZEND_ARG_TYPE_INFO(0, queueName, IS_STRING, 0)
	ZEND_ARG_OBJ_INFO_WITH_DEFAULT_VALUE(0, queueDefinition, Orvane\\JobQueue\\QueueDefinition, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_JobQueue_modifyQueue, 0, 2, Orvane\\JobQueue\\Queue, 0)
	ZEND_ARG_OBJ_TYPE_MASK(0, queue, Orvane\\JobQueue\\Queue, MAY_BE_STRING, NULL)
	ZEND_ARG_OBJ_INFO(0, queueDefinition, Orvane\\JobQueue\\QueueDefinition, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Orvane_JobQueue_JobQueue_deleteQueue, 0, 1, IS_VOID, 0)
	ZEND_ARG_OBJ_TYPE_MASK(0, queue, Orvane\\JobQueue\\Queue, MAY_BE_STRING, NULL)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Orvane_JobQueue_Queue_getName, 0, 0, IS_STRING, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Orvane_JobQueue_Queue_getId, 0, 0, IS_LONG, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_Queue_getDefinition, 0, 0, Orvane\\JobQueue\\QueueDefinition, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Orvane_JobQueue_Queue_getStatus arginfo_class_Orvane_JobQueue_Queue_getId

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Orvane_JobQueue_Queue_refresh, 0, 0, IS_VOID, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Orvane_JobQueue_Queue_suspend, 0, 0, IS_VOID, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, timeout, IS_LONG, 0, "0")
ZEND_END_ARG_INFO()

#define arginfo_class_Orvane_JobQueue_Queue_resume arginfo_class_Orvane_JobQueue_Queue_suspend

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_Queue_scheduleJob, 0, 1, Orvane\\JobQueue\\Job, 0)
	ZEND_ARG_OBJ_INFO(0, job, Orvane\\JobQueue\\JobDefinition, 0)
	ZEND_ARG_OBJ_INFO_WITH_DEFAULT_VALUE(0, schedule, Orvane\\JobQueue\\Schedule, 1, "null")
	ZEND_ARG_OBJ_INFO_WITH_DEFAULT_VALUE(0, jobOptions, Orvane\\JobQueue\\JobOptions, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_Queue_getJob, 0, 1, Orvane\\JobQueue\\Job, 0)
	ZEND_ARG_TYPE_INFO(0, id, IS_LONG, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Orvane_JobQueue_Queue_getJobs, 0, 0, IS_ARRAY, 1)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Orvane_JobQueue_Queue_getJobsByName, 0, 1, IS_ARRAY, 1)
	ZEND_ARG_TYPE_INFO(0, name, IS_STRING, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Orvane_JobQueue_Queue_cancelJob, 0, 1, IS_VOID, 0)
	ZEND_ARG_OBJ_TYPE_MASK(0, job, Orvane\\JobQueue\\Job, MAY_BE_LONG, NULL)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_Orvane_JobQueue_QueueDefinition___construct, 0, 0, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, priority, IS_LONG, 1, "null")
	ZEND_ARG_OBJ_INFO_WITH_DEFAULT_VALUE(0, defaultJobOptions, Orvane\\JobQueue\\JobOptions, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Orvane_JobQueue_QueueDefinition_getPriority, 0, 0, IS_LONG, 1)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_QueueDefinition_setPriority, 0, 1, Orvane\\JobQueue\\QueueDefinition, 0)
	ZEND_ARG_TYPE_INFO(0, priority, IS_LONG, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_QueueDefinition_getDefaultJobOptions, 0, 0, Orvane\\JobQueue\\JobOptions, 1)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_QueueDefinition_setDefaultJobOptions, 0, 1, Orvane\\JobQueue\\QueueDefinition, 0)
	ZEND_ARG_OBJ_INFO(0, defaultJobOptions, Orvane\\JobQueue\\JobOptions, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Orvane_JobQueue_Job_getQueueName arginfo_class_Orvane_JobQueue_Queue_getName

#define arginfo_class_Orvane_JobQueue_Job_getId arginfo_class_Orvane_JobQueue_Queue_getId

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_Job_getJobDefinition, 0, 0, Orvane\\JobQueue\\JobDefinition, 1)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_Job_getSchedule, 0, 0, Orvane\\JobQueue\\Schedule, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_Job_getJobOptions, 0, 0, Orvane\\JobQueue\\JobOptions, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Orvane_JobQueue_Job_getStatus arginfo_class_Orvane_JobQueue_QueueDefinition_getPriority

#define arginfo_class_Orvane_JobQueue_Job_getRetryCount arginfo_class_Orvane_JobQueue_Queue_getId

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Orvane_JobQueue_Job_getOutput, 0, 0, IS_STRING, 1)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_Job_getCreationTime, 0, 0, DateTimeInterface, 1)
ZEND_END_ARG_INFO()

#define arginfo_class_Orvane_JobQueue_Job_getScheduledTime arginfo_class_Orvane_JobQueue_Job_getCreationTime

#define arginfo_class_Orvane_JobQueue_Job_getCompletionTime arginfo_class_Orvane_JobQueue_Job_getCreationTime

#define arginfo_class_Orvane_JobQueue_Job_refresh arginfo_class_Orvane_JobQueue_Queue_refresh

#define arginfo_class_Orvane_JobQueue_JobDefinition_getName arginfo_class_Orvane_JobQueue_Job_getOutput

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_JobDefinition_setName, 0, 0, Orvane\\JobQueue\\JobDefinition, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, name, IS_STRING, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_Orvane_JobQueue_CLIJob___construct, 0, 0, 1)
	ZEND_ARG_TYPE_INFO(0, command, IS_STRING, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Orvane_JobQueue_CLIJob_getName arginfo_class_Orvane_JobQueue_Job_getOutput

#define arginfo_class_Orvane_JobQueue_CLIJob_setName arginfo_class_Orvane_JobQueue_JobDefinition_setName

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_CLIJob_setEnv, 0, 2, Orvane\\JobQueue\\CLIJob, 0)
	ZEND_ARG_TYPE_INFO(0, name, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_STRING, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Orvane_JobQueue_CLIJob_getCommand arginfo_class_Orvane_JobQueue_Job_getOutput

#define arginfo_class_Orvane_JobQueue_CLIJob_getEnv arginfo_class_Orvane_JobQueue_JobQueue_getQueues

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_Orvane_JobQueue_HTTPJob___construct, 0, 0, 1)
	ZEND_ARG_TYPE_INFO(0, url, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, method, IS_STRING, 0, "Orvane\\JobQueue\\HTTPJob::HTTP_METHOD_POST")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, contentType, IS_LONG, 0, "Orvane\\JobQueue\\HTTPJob::CONTENT_TYPE_JSON")
ZEND_END_ARG_INFO()

#define arginfo_class_Orvane_JobQueue_HTTPJob_getName arginfo_class_Orvane_JobQueue_Job_getOutput

#define arginfo_class_Orvane_JobQueue_HTTPJob_setName arginfo_class_Orvane_JobQueue_JobDefinition_setName

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_HTTPJob_setUrl, 0, 1, Orvane\\JobQueue\\HTTPJob, 0)
	ZEND_ARG_TYPE_INFO(0, url, IS_STRING, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_HTTPJob_setMethod, 0, 1, Orvane\\JobQueue\\HTTPJob, 0)
	ZEND_ARG_TYPE_INFO(0, method, IS_STRING, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_HTTPJob_setContentType, 0, 1, Orvane\\JobQueue\\HTTPJob, 0)
	ZEND_ARG_TYPE_INFO(0, contentType, IS_LONG, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_HTTPJob_addHeader, 0, 2, Orvane\\JobQueue\\HTTPJob, 0)
	ZEND_ARG_TYPE_INFO(0, headerName, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_STRING, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_HTTPJob_addQueryStringArgument, 0, 2, Orvane\\JobQueue\\HTTPJob, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_STRING, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_HTTPJob_addBodyParam, 0, 2, Orvane\\JobQueue\\HTTPJob, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_HTTPJob_setRawBody, 0, 1, Orvane\\JobQueue\\HTTPJob, 0)
	ZEND_ARG_TYPE_INFO(0, content, IS_STRING, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Orvane_JobQueue_HTTPJob_getUrl arginfo_class_Orvane_JobQueue_Job_getOutput

#define arginfo_class_Orvane_JobQueue_HTTPJob_getMethod arginfo_class_Orvane_JobQueue_Queue_getName

#define arginfo_class_Orvane_JobQueue_HTTPJob_getContentType arginfo_class_Orvane_JobQueue_Queue_getId

#define arginfo_class_Orvane_JobQueue_HTTPJob_getHeaders arginfo_class_Orvane_JobQueue_JobQueue_getQueues

#define arginfo_class_Orvane_JobQueue_HTTPJob_getQueryStringArguments arginfo_class_Orvane_JobQueue_JobQueue_getQueues

#define arginfo_class_Orvane_JobQueue_HTTPJob_getBody arginfo_class_Orvane_JobQueue_Job_getOutput

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_Orvane_JobQueue_JobOptions___construct, 0, 0, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, priority, IS_LONG, 1, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, timeout, IS_LONG, 1, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, allowedRetries, IS_LONG, 1, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, retryWaitTime, IS_LONG, 1, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, persistOutput, IS_LONG, 1, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, validateSsl, _IS_BOOL, 1, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, retryAlgorithm, IS_LONG, 1, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, maxRetryWaitTime, IS_LONG, 1, "null")
ZEND_END_ARG_INFO()

#define arginfo_class_Orvane_JobQueue_JobOptions_getPriority arginfo_class_Orvane_JobQueue_QueueDefinition_getPriority

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_JobOptions_setPriority, 0, 1, Orvane\\JobQueue\\JobOptions, 0)
	ZEND_ARG_TYPE_INFO(0, priority, IS_LONG, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Orvane_JobQueue_JobOptions_getTimeout arginfo_class_Orvane_JobQueue_QueueDefinition_getPriority

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_JobOptions_setTimeout, 0, 1, Orvane\\JobQueue\\JobOptions, 0)
	ZEND_ARG_TYPE_INFO(0, seconds, IS_LONG, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Orvane_JobQueue_JobOptions_getAllowedRetries arginfo_class_Orvane_JobQueue_QueueDefinition_getPriority

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_JobOptions_setAllowedRetries, 0, 1, Orvane\\JobQueue\\JobOptions, 0)
	ZEND_ARG_TYPE_INFO(0, retries, IS_LONG, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Orvane_JobQueue_JobOptions_getRetryWaitTime arginfo_class_Orvane_JobQueue_QueueDefinition_getPriority

#define arginfo_class_Orvane_JobQueue_JobOptions_setRetryWaitTime arginfo_class_Orvane_JobQueue_JobOptions_setTimeout

#define arginfo_class_Orvane_JobQueue_JobOptions_getMaxRetryWaitTime arginfo_class_Orvane_JobQueue_QueueDefinition_getPriority

#define arginfo_class_Orvane_JobQueue_JobOptions_setMaxRetryWaitTime arginfo_class_Orvane_JobQueue_JobOptions_setTimeout

#define arginfo_class_Orvane_JobQueue_JobOptions_getRetryAlgorithm arginfo_class_Orvane_JobQueue_QueueDefinition_getPriority

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_JobOptions_setRetryAlgorithm, 0, 1, Orvane\\JobQueue\\JobOptions, 0)
	ZEND_ARG_TYPE_INFO(0, algorithm, IS_LONG, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Orvane_JobQueue_JobOptions_getPersistOutput arginfo_class_Orvane_JobQueue_QueueDefinition_getPriority

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_JobOptions_setPersistOutput, 0, 1, Orvane\\JobQueue\\JobOptions, 0)
	ZEND_ARG_TYPE_INFO(0, persist, IS_LONG, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Orvane_JobQueue_JobOptions_willValidateSsl, 0, 0, _IS_BOOL, 1)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_JobOptions_validateSsl, 0, 1, Orvane\\JobQueue\\JobOptions, 0)
	ZEND_ARG_TYPE_INFO(0, validate, _IS_BOOL, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Orvane_JobQueue_Schedule_getSchedule, 0, 0, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_Orvane_JobQueue_ScheduledTime___construct, 0, 0, 1)
	ZEND_ARG_OBJ_INFO(0, dateTime, DateTimeInterface, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_class_Orvane_JobQueue_ScheduledTime_getSchedule, 0, 0, DateTimeImmutable, 1)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_Orvane_JobQueue_RecurringSchedule___construct, 0, 0, 1)
	ZEND_ARG_TYPE_INFO(0, crontab, IS_STRING, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Orvane_JobQueue_RecurringSchedule_getSchedule arginfo_class_Orvane_JobQueue_Job_getOutput

ZEND_METHOD(Orvane_JobQueue_JobQueue, __construct);
ZEND_METHOD(Orvane_JobQueue_JobQueue, getQueues);
ZEND_METHOD(Orvane_JobQueue_JobQueue, getDefaultQueue);
ZEND_METHOD(Orvane_JobQueue_JobQueue, getQueue);
ZEND_METHOD(Orvane_JobQueue_JobQueue, hasQueue);
ZEND_METHOD(Orvane_JobQueue_JobQueue, addQueue);
ZEND_METHOD(Orvane_JobQueue_JobQueue, modifyQueue);
ZEND_METHOD(Orvane_JobQueue_JobQueue, deleteQueue);
ZEND_METHOD(Orvane_JobQueue_Queue, getName);
ZEND_METHOD(Orvane_JobQueue_Queue, getId);
ZEND_METHOD(Orvane_JobQueue_Queue, getDefinition);
ZEND_METHOD(Orvane_JobQueue_Queue, getStatus);
ZEND_METHOD(Orvane_JobQueue_Queue, refresh);
ZEND_METHOD(Orvane_JobQueue_Queue, suspend);
ZEND_METHOD(Orvane_JobQueue_Queue, resume);
ZEND_METHOD(Orvane_JobQueue_Queue, scheduleJob);
ZEND_METHOD(Orvane_JobQueue_Queue, getJob);
ZEND_METHOD(Orvane_JobQueue_Queue, getJobs);
ZEND_METHOD(Orvane_JobQueue_Queue, getJobsByName);
ZEND_METHOD(Orvane_JobQueue_Queue, cancelJob);
ZEND_METHOD(Orvane_JobQueue_QueueDefinition, __construct);
ZEND_METHOD(Orvane_JobQueue_QueueDefinition, getPriority);
ZEND_METHOD(Orvane_JobQueue_QueueDefinition, setPriority);
ZEND_METHOD(Orvane_JobQueue_QueueDefinition, getDefaultJobOptions);
ZEND_METHOD(Orvane_JobQueue_QueueDefinition, setDefaultJobOptions);
ZEND_METHOD(Orvane_JobQueue_Job, getQueueName);
ZEND_METHOD(Orvane_JobQueue_Job, getId);
ZEND_METHOD(Orvane_JobQueue_Job, getJobDefinition);
ZEND_METHOD(Orvane_JobQueue_Job, getSchedule);
ZEND_METHOD(Orvane_JobQueue_Job, getJobOptions);
ZEND_METHOD(Orvane_JobQueue_Job, getStatus);
ZEND_METHOD(Orvane_JobQueue_Job, getRetryCount);
ZEND_METHOD(Orvane_JobQueue_Job, getOutput);
ZEND_METHOD(Orvane_JobQueue_Job, getCreationTime);
ZEND_METHOD(Orvane_JobQueue_Job, getScheduledTime);
ZEND_METHOD(Orvane_JobQueue_Job, getCompletionTime);
ZEND_METHOD(Orvane_JobQueue_Job, refresh);
ZEND_METHOD(Orvane_JobQueue_CLIJob, __construct);
ZEND_METHOD(Orvane_JobQueue_CLIJob, getName);
ZEND_METHOD(Orvane_JobQueue_CLIJob, setName);
ZEND_METHOD(Orvane_JobQueue_CLIJob, setEnv);
ZEND_METHOD(Orvane_JobQueue_CLIJob, getCommand);
ZEND_METHOD(Orvane_JobQueue_CLIJob, getEnv);
ZEND_METHOD(Orvane_JobQueue_HTTPJob, __construct);
ZEND_METHOD(Orvane_JobQueue_HTTPJob, setUrl);
ZEND_METHOD(Orvane_JobQueue_HTTPJob, setMethod);
ZEND_METHOD(Orvane_JobQueue_HTTPJob, setContentType);
ZEND_METHOD(Orvane_JobQueue_HTTPJob, addQueryStringArgument);
ZEND_METHOD(Orvane_JobQueue_HTTPJob, addBodyParam);
ZEND_METHOD(Orvane_JobQueue_HTTPJob, setRawBody);
ZEND_METHOD(Orvane_JobQueue_HTTPJob, getMethod);
ZEND_METHOD(Orvane_JobQueue_HTTPJob, getContentType);
ZEND_METHOD(Orvane_JobQueue_HTTPJob, getQueryStringArguments);
ZEND_METHOD(Orvane_JobQueue_HTTPJob, getBody);
ZEND_METHOD(Orvane_JobQueue_JobOptions, __construct);
ZEND_METHOD(Orvane_JobQueue_JobOptions, getPriority);
ZEND_METHOD(Orvane_JobQueue_JobOptions, setPriority);
ZEND_METHOD(Orvane_JobQueue_JobOptions, getTimeout);
ZEND_METHOD(Orvane_JobQueue_JobOptions, setTimeout);
ZEND_METHOD(Orvane_JobQueue_JobOptions, getAllowedRetries);
ZEND_METHOD(Orvane_JobQueue_JobOptions, setAllowedRetries);
ZEND_METHOD(Orvane_JobQueue_JobOptions, getRetryWaitTime);
ZEND_METHOD(Orvane_JobQueue_JobOptions, setRetryWaitTime);
ZEND_METHOD(Orvane_JobQueue_JobOptions, getMaxRetryWaitTime);
ZEND_METHOD(Orvane_JobQueue_JobOptions, setMaxRetryWaitTime);
ZEND_METHOD(Orvane_JobQueue_JobOptions, getRetryAlgorithm);
ZEND_METHOD(Orvane_JobQueue_JobOptions, setRetryAlgorithm);
ZEND_METHOD(Orvane_JobQueue_JobOptions, getPersistOutput);
ZEND_METHOD(Orvane_JobQueue_JobOptions, setPersistOutput);
ZEND_METHOD(Orvane_JobQueue_JobOptions, willValidateSsl);
ZEND_METHOD(Orvane_JobQueue_JobOptions, validateSsl);
ZEND_METHOD(Orvane_JobQueue_ScheduledTime, __construct);
ZEND_METHOD(Orvane_JobQueue_ScheduledTime, getSchedule);
ZEND_METHOD(Orvane_JobQueue_RecurringSchedule, __construct);
ZEND_METHOD(Orvane_JobQueue_RecurringSchedule, getSchedule);

static const zend_function_entry class_Orvane_JobQueue_JobQueue_methods[] = {
	ZEND_ME(Orvane_JobQueue_JobQueue, __construct, arginfo_class_Orvane_JobQueue_JobQueue___construct, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobQueue, getQueues, arginfo_class_Orvane_JobQueue_JobQueue_getQueues, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobQueue, getDefaultQueue, arginfo_class_Orvane_JobQueue_JobQueue_getDefaultQueue, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobQueue, getQueue, arginfo_class_Orvane_JobQueue_JobQueue_getQueue, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobQueue, hasQueue, arginfo_class_Orvane_JobQueue_JobQueue_hasQueue, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobQueue, addQueue, arginfo_class_Orvane_JobQueue_JobQueue_addQueue, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobQueue, modifyQueue, arginfo_class_Orvane_JobQueue_JobQueue_modifyQueue, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobQueue, deleteQueue, arginfo_class_Orvane_JobQueue_JobQueue_deleteQueue, ZEND_ACC_PUBLIC)
	ZEND_FE_END
};

static const zend_function_entry class_Orvane_JobQueue_Queue_methods[] = {
	ZEND_ME(Orvane_JobQueue_Queue, getName, arginfo_class_Orvane_JobQueue_Queue_getName, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_Queue, getId, arginfo_class_Orvane_JobQueue_Queue_getId, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_Queue, getDefinition, arginfo_class_Orvane_JobQueue_Queue_getDefinition, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_Queue, getStatus, arginfo_class_Orvane_JobQueue_Queue_getStatus, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_Queue, refresh, arginfo_class_Orvane_JobQueue_Queue_refresh, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_Queue, suspend, arginfo_class_Orvane_JobQueue_Queue_suspend, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_Queue, resume, arginfo_class_Orvane_JobQueue_Queue_resume, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_Queue, scheduleJob, arginfo_class_Orvane_JobQueue_Queue_scheduleJob, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_Queue, getJob, arginfo_class_Orvane_JobQueue_Queue_getJob, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_Queue, getJobs, arginfo_class_Orvane_JobQueue_Queue_getJobs, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_Queue, getJobsByName, arginfo_class_Orvane_JobQueue_Queue_getJobsByName, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_Queue, cancelJob, arginfo_class_Orvane_JobQueue_Queue_cancelJob, ZEND_ACC_PUBLIC)
	ZEND_FE_END
};

static const zend_function_entry class_Orvane_JobQueue_QueueDefinition_methods[] = {
	ZEND_ME(Orvane_JobQueue_QueueDefinition, __construct, arginfo_class_Orvane_JobQueue_QueueDefinition___construct, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_QueueDefinition, getPriority, arginfo_class_Orvane_JobQueue_QueueDefinition_getPriority, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_QueueDefinition, setPriority, arginfo_class_Orvane_JobQueue_QueueDefinition_setPriority, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_QueueDefinition, getDefaultJobOptions, arginfo_class_Orvane_JobQueue_QueueDefinition_getDefaultJobOptions, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_QueueDefinition, setDefaultJobOptions, arginfo_class_Orvane_JobQueue_QueueDefinition_setDefaultJobOptions, ZEND_ACC_PUBLIC)
	ZEND_FE_END
};

static const zend_function_entry class_Orvane_JobQueue_Job_methods[] = {
	ZEND_ME(Orvane_JobQueue_Job, getQueueName, arginfo_class_Orvane_JobQueue_Job_getQueueName, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_Job, getId, arginfo_class_Orvane_JobQueue_Job_getId, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_Job, getJobDefinition, arginfo_class_Orvane_JobQueue_Job_getJobDefinition, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_Job, getSchedule, arginfo_class_Orvane_JobQueue_Job_getSchedule, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_Job, getJobOptions, arginfo_class_Orvane_JobQueue_Job_getJobOptions, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_Job, getStatus, arginfo_class_Orvane_JobQueue_Job_getStatus, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_Job, getRetryCount, arginfo_class_Orvane_JobQueue_Job_getRetryCount, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_Job, getOutput, arginfo_class_Orvane_JobQueue_Job_getOutput, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_Job, getCreationTime, arginfo_class_Orvane_JobQueue_Job_getCreationTime, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_Job, getScheduledTime, arginfo_class_Orvane_JobQueue_Job_getScheduledTime, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_Job, getCompletionTime, arginfo_class_Orvane_JobQueue_Job_getCompletionTime, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_Job, refresh, arginfo_class_Orvane_JobQueue_Job_refresh, ZEND_ACC_PUBLIC)
	ZEND_FE_END
};

static const zend_function_entry class_Orvane_JobQueue_JobDefinition_methods[] = {
	ZEND_RAW_FENTRY("getName", NULL, arginfo_class_Orvane_JobQueue_JobDefinition_getName, ZEND_ACC_PUBLIC|ZEND_ACC_ABSTRACT, NULL, NULL)
	ZEND_RAW_FENTRY("setName", NULL, arginfo_class_Orvane_JobQueue_JobDefinition_setName, ZEND_ACC_PUBLIC|ZEND_ACC_ABSTRACT, NULL, NULL)
	ZEND_FE_END
};

static const zend_function_entry class_Orvane_JobQueue_CLIJob_methods[] = {
	ZEND_ME(Orvane_JobQueue_CLIJob, __construct, arginfo_class_Orvane_JobQueue_CLIJob___construct, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_CLIJob, getName, arginfo_class_Orvane_JobQueue_CLIJob_getName, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_CLIJob, setName, arginfo_class_Orvane_JobQueue_CLIJob_setName, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_CLIJob, setEnv, arginfo_class_Orvane_JobQueue_CLIJob_setEnv, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_CLIJob, getCommand, arginfo_class_Orvane_JobQueue_CLIJob_getCommand, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_CLIJob, getEnv, arginfo_class_Orvane_JobQueue_CLIJob_getEnv, ZEND_ACC_PUBLIC)
	ZEND_FE_END
};

static const zend_function_entry class_Orvane_JobQueue_HTTPJob_methods[] = {
	ZEND_ME(Orvane_JobQueue_HTTPJob, __construct, arginfo_class_Orvane_JobQueue_HTTPJob___construct, ZEND_ACC_PUBLIC)
	ZEND_RAW_FENTRY("getName", zim_Orvane_JobQueue_CLIJob_getName, arginfo_class_Orvane_JobQueue_HTTPJob_getName, ZEND_ACC_PUBLIC, NULL, NULL)
	ZEND_RAW_FENTRY("setName", zim_Orvane_JobQueue_CLIJob_setName, arginfo_class_Orvane_JobQueue_HTTPJob_setName, ZEND_ACC_PUBLIC, NULL, NULL)
	ZEND_ME(Orvane_JobQueue_HTTPJob, setUrl, arginfo_class_Orvane_JobQueue_HTTPJob_setUrl, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_HTTPJob, setMethod, arginfo_class_Orvane_JobQueue_HTTPJob_setMethod, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_HTTPJob, setContentType, arginfo_class_Orvane_JobQueue_HTTPJob_setContentType, ZEND_ACC_PUBLIC)
	ZEND_RAW_FENTRY("addHeader", zim_Orvane_JobQueue_CLIJob_setEnv, arginfo_class_Orvane_JobQueue_HTTPJob_addHeader, ZEND_ACC_PUBLIC, NULL, NULL)
	ZEND_ME(Orvane_JobQueue_HTTPJob, addQueryStringArgument, arginfo_class_Orvane_JobQueue_HTTPJob_addQueryStringArgument, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_HTTPJob, addBodyParam, arginfo_class_Orvane_JobQueue_HTTPJob_addBodyParam, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_HTTPJob, setRawBody, arginfo_class_Orvane_JobQueue_HTTPJob_setRawBody, ZEND_ACC_PUBLIC)
	ZEND_RAW_FENTRY("getUrl", zim_Orvane_JobQueue_CLIJob_getCommand, arginfo_class_Orvane_JobQueue_HTTPJob_getUrl, ZEND_ACC_PUBLIC, NULL, NULL)
	ZEND_ME(Orvane_JobQueue_HTTPJob, getMethod, arginfo_class_Orvane_JobQueue_HTTPJob_getMethod, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_HTTPJob, getContentType, arginfo_class_Orvane_JobQueue_HTTPJob_getContentType, ZEND_ACC_PUBLIC)
	ZEND_RAW_FENTRY("getHeaders", zim_Orvane_JobQueue_CLIJob_getEnv, arginfo_class_Orvane_JobQueue_HTTPJob_getHeaders, ZEND_ACC_PUBLIC, NULL, NULL)
	ZEND_ME(Orvane_JobQueue_HTTPJob, getQueryStringArguments, arginfo_class_Orvane_JobQueue_HTTPJob_getQueryStringArguments, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_HTTPJob, getBody, arginfo_class_Orvane_JobQueue_HTTPJob_getBody, ZEND_ACC_PUBLIC)
	ZEND_FE_END
};

static const zend_function_entry class_Orvane_JobQueue_JobOptions_methods[] = {
	ZEND_ME(Orvane_JobQueue_JobOptions, __construct, arginfo_class_Orvane_JobQueue_JobOptions___construct, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobOptions, getPriority, arginfo_class_Orvane_JobQueue_JobOptions_getPriority, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobOptions, setPriority, arginfo_class_Orvane_JobQueue_JobOptions_setPriority, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobOptions, getTimeout, arginfo_class_Orvane_JobQueue_JobOptions_getTimeout, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobOptions, setTimeout, arginfo_class_Orvane_JobQueue_JobOptions_setTimeout, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobOptions, getAllowedRetries, arginfo_class_Orvane_JobQueue_JobOptions_getAllowedRetries, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobOptions, setAllowedRetries, arginfo_class_Orvane_JobQueue_JobOptions_setAllowedRetries, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobOptions, getRetryWaitTime, arginfo_class_Orvane_JobQueue_JobOptions_getRetryWaitTime, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobOptions, setRetryWaitTime, arginfo_class_Orvane_JobQueue_JobOptions_setRetryWaitTime, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobOptions, getMaxRetryWaitTime, arginfo_class_Orvane_JobQueue_JobOptions_getMaxRetryWaitTime, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobOptions, setMaxRetryWaitTime, arginfo_class_Orvane_JobQueue_JobOptions_setMaxRetryWaitTime, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobOptions, getRetryAlgorithm, arginfo_class_Orvane_JobQueue_JobOptions_getRetryAlgorithm, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobOptions, setRetryAlgorithm, arginfo_class_Orvane_JobQueue_JobOptions_setRetryAlgorithm, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobOptions, getPersistOutput, arginfo_class_Orvane_JobQueue_JobOptions_getPersistOutput, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobOptions, setPersistOutput, arginfo_class_Orvane_JobQueue_JobOptions_setPersistOutput, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobOptions, willValidateSsl, arginfo_class_Orvane_JobQueue_JobOptions_willValidateSsl, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_JobOptions, validateSsl, arginfo_class_Orvane_JobQueue_JobOptions_validateSsl, ZEND_ACC_PUBLIC)
	ZEND_FE_END
};

static const zend_function_entry class_Orvane_JobQueue_Schedule_methods[] = {
	ZEND_RAW_FENTRY("getSchedule", NULL, arginfo_class_Orvane_JobQueue_Schedule_getSchedule, ZEND_ACC_PUBLIC|ZEND_ACC_ABSTRACT, NULL, NULL)
	ZEND_FE_END
};

static const zend_function_entry class_Orvane_JobQueue_ScheduledTime_methods[] = {
	ZEND_ME(Orvane_JobQueue_ScheduledTime, __construct, arginfo_class_Orvane_JobQueue_ScheduledTime___construct, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_ScheduledTime, getSchedule, arginfo_class_Orvane_JobQueue_ScheduledTime_getSchedule, ZEND_ACC_PUBLIC)
	ZEND_FE_END
};

static const zend_function_entry class_Orvane_JobQueue_RecurringSchedule_methods[] = {
	ZEND_ME(Orvane_JobQueue_RecurringSchedule, __construct, arginfo_class_Orvane_JobQueue_RecurringSchedule___construct, ZEND_ACC_PUBLIC)
	ZEND_ME(Orvane_JobQueue_RecurringSchedule, getSchedule, arginfo_class_Orvane_JobQueue_RecurringSchedule_getSchedule, ZEND_ACC_PUBLIC)
	ZEND_FE_END
};

static zend_class_entry *register_class_Orvane_JobQueue_Exception_Other(zend_class_entry *class_entry_RuntimeException)
{
	zend_class_entry ce, *class_entry;

	INIT_NS_CLASS_ENTRY(ce, "Orvane\\JobQueue\\Exception", "Other", NULL);
	class_entry = zend_register_internal_class_with_flags(&ce, class_entry_RuntimeException, 0);

	return class_entry;
}

static zend_class_entry *register_class_Orvane_JobQueue_Exception_InvalidArgument(zend_class_entry *class_entry_InvalidArgumentException)
{
	zend_class_entry ce, *class_entry;

	INIT_NS_CLASS_ENTRY(ce, "Orvane\\JobQueue\\Exception", "InvalidArgument", NULL);
	class_entry = zend_register_internal_class_with_flags(&ce, class_entry_InvalidArgumentException, 0);

	return class_entry;
}

static zend_class_entry *register_class_Orvane_JobQueue_Exception_InvalidMethod(zend_class_entry *class_entry_RuntimeException)
{
	zend_class_entry ce, *class_entry;

	INIT_NS_CLASS_ENTRY(ce, "Orvane\\JobQueue\\Exception", "InvalidMethod", NULL);
	class_entry = zend_register_internal_class_with_flags(&ce, class_entry_RuntimeException, 0);

	return class_entry;
}

static zend_class_entry *register_class_Orvane_JobQueue_Exception_NotInitialized(zend_class_entry *class_entry_RuntimeException)
{
	zend_class_entry ce, *class_entry;

	INIT_NS_CLASS_ENTRY(ce, "Orvane\\JobQueue\\Exception", "NotInitialized", NULL);
	class_entry = zend_register_internal_class_with_flags(&ce, class_entry_RuntimeException, 0);

	return class_entry;
}

static zend_class_entry *register_class_Orvane_JobQueue_Exception_NetworkError(zend_class_entry *class_entry_RuntimeException)
{
	zend_class_entry ce, *class_entry;

	INIT_NS_CLASS_ENTRY(ce, "Orvane\\JobQueue\\Exception", "NetworkError", NULL);
	class_entry = zend_register_internal_class_with_flags(&ce, class_entry_RuntimeException, 0);

	return class_entry;
}

static zend_class_entry *register_class_Orvane_JobQueue_Exception_Timeout(zend_class_entry *class_entry_RuntimeException)
{
	zend_class_entry ce, *class_entry;

	INIT_NS_CLASS_ENTRY(ce, "Orvane\\JobQueue\\Exception", "Timeout", NULL);
	class_entry = zend_register_internal_class_with_flags(&ce, class_entry_RuntimeException, 0);

	return class_entry;
}

static zend_class_entry *register_class_Orvane_JobQueue_Exception_ServerError(zend_class_entry *class_entry_RuntimeException)
{
	zend_class_entry ce, *class_entry;

	INIT_NS_CLASS_ENTRY(ce, "Orvane\\JobQueue\\Exception", "ServerError", NULL);
	class_entry = zend_register_internal_class_with_flags(&ce, class_entry_RuntimeException, 0);

	return class_entry;
}

static zend_class_entry *register_class_Orvane_JobQueue_JobQueue(void)
{
	zend_class_entry ce, *class_entry;

	INIT_NS_CLASS_ENTRY(ce, "Orvane\\JobQueue", "JobQueue", class_Orvane_JobQueue_JobQueue_methods);
	class_entry = zend_register_internal_class_with_flags(&ce, NULL, ZEND_ACC_FINAL);

	return class_entry;
}

static zend_class_entry *register_class_Orvane_JobQueue_Queue(void)
{
	zend_class_entry ce, *class_entry;

	INIT_NS_CLASS_ENTRY(ce, "Orvane\\JobQueue", "Queue", class_Orvane_JobQueue_Queue_methods);
	class_entry = zend_register_internal_class_with_flags(&ce, NULL, ZEND_ACC_FINAL);

	zval const_STATUS_RUNNING_value;
	ZVAL_LONG(&const_STATUS_RUNNING_value, 0);
	zend_string *const_STATUS_RUNNING_name = zend_string_init_interned("STATUS_RUNNING", sizeof("STATUS_RUNNING") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_STATUS_RUNNING_name, &const_STATUS_RUNNING_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_STATUS_RUNNING_name);

	zval const_STATUS_SUSPENDED_value;
	ZVAL_LONG(&const_STATUS_SUSPENDED_value, 1);
	zend_string *const_STATUS_SUSPENDED_name = zend_string_init_interned("STATUS_SUSPENDED", sizeof("STATUS_SUSPENDED") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_STATUS_SUSPENDED_name, &const_STATUS_SUSPENDED_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_STATUS_SUSPENDED_name);

	zval const_STATUS_DELETED_value;
	ZVAL_LONG(&const_STATUS_DELETED_value, 2);
	zend_string *const_STATUS_DELETED_name = zend_string_init_interned("STATUS_DELETED", sizeof("STATUS_DELETED") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_STATUS_DELETED_name, &const_STATUS_DELETED_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_STATUS_DELETED_name);

	return class_entry;
}

static zend_class_entry *register_class_Orvane_JobQueue_QueueDefinition(void)
{
	zend_class_entry ce, *class_entry;

	INIT_NS_CLASS_ENTRY(ce, "Orvane\\JobQueue", "QueueDefinition", class_Orvane_JobQueue_QueueDefinition_methods);
	class_entry = zend_register_internal_class_with_flags(&ce, NULL, ZEND_ACC_FINAL);

	zval const_PRIORITY_LOW_value;
	ZVAL_LONG(&const_PRIORITY_LOW_value, 0);
	zend_string *const_PRIORITY_LOW_name = zend_string_init_interned("PRIORITY_LOW", sizeof("PRIORITY_LOW") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_PRIORITY_LOW_name, &const_PRIORITY_LOW_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_PRIORITY_LOW_name);

	zval const_PRIORITY_NORMAL_value;
	ZVAL_LONG(&const_PRIORITY_NORMAL_value, 1);
	zend_string *const_PRIORITY_NORMAL_name = zend_string_init_interned("PRIORITY_NORMAL", sizeof("PRIORITY_NORMAL") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_PRIORITY_NORMAL_name, &const_PRIORITY_NORMAL_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_PRIORITY_NORMAL_name);

	zval const_PRIORITY_HIGH_value;
	ZVAL_LONG(&const_PRIORITY_HIGH_value, 2);
	zend_string *const_PRIORITY_HIGH_name = zend_string_init_interned("PRIORITY_HIGH", sizeof("PRIORITY_HIGH") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_PRIORITY_HIGH_name, &const_PRIORITY_HIGH_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_PRIORITY_HIGH_name);

	zval const_PRIORITY_URGENT_value;
	ZVAL_LONG(&const_PRIORITY_URGENT_value, 3);
	zend_string *const_PRIORITY_URGENT_name = zend_string_init_interned("PRIORITY_URGENT", sizeof("PRIORITY_URGENT") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_PRIORITY_URGENT_name, &const_PRIORITY_URGENT_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_PRIORITY_URGENT_name);

	return class_entry;
}

static zend_class_entry *register_class_Orvane_JobQueue_Job(void)
{
	zend_class_entry ce, *class_entry;

	INIT_NS_CLASS_ENTRY(ce, "Orvane\\JobQueue", "Job", class_Orvane_JobQueue_Job_methods);
	class_entry = zend_register_internal_class_with_flags(&ce, NULL, ZEND_ACC_FINAL);

	zval const_STATUS_CREATED_value;
	ZVAL_LONG(&const_STATUS_CREATED_value, 0);
	zend_string *const_STATUS_CREATED_name = zend_string_init_interned("STATUS_CREATED", sizeof("STATUS_CREATED") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_STATUS_CREATED_name, &const_STATUS_CREATED_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_STATUS_CREATED_name);

	zval const_STATUS_SCHEDULED_value;
	ZVAL_LONG(&const_STATUS_SCHEDULED_value, 1);
	zend_string *const_STATUS_SCHEDULED_name = zend_string_init_interned("STATUS_SCHEDULED", sizeof("STATUS_SCHEDULED") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_STATUS_SCHEDULED_name, &const_STATUS_SCHEDULED_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_STATUS_SCHEDULED_name);

	zval const_STATUS_WAITING_ON_PARENT_value;
	ZVAL_LONG(&const_STATUS_WAITING_ON_PARENT_value, 2);
	zend_string *const_STATUS_WAITING_ON_PARENT_name = zend_string_init_interned("STATUS_WAITING_ON_PARENT", sizeof("STATUS_WAITING_ON_PARENT") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_STATUS_WAITING_ON_PARENT_name, &const_STATUS_WAITING_ON_PARENT_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_STATUS_WAITING_ON_PARENT_name);

	zval const_STATUS_RUNNING_value;
	ZVAL_LONG(&const_STATUS_RUNNING_value, 3);
	zend_string *const_STATUS_RUNNING_name = zend_string_init_interned("STATUS_RUNNING", sizeof("STATUS_RUNNING") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_STATUS_RUNNING_name, &const_STATUS_RUNNING_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_STATUS_RUNNING_name);

	zval const_STATUS_SUSPENDED_value;
	ZVAL_LONG(&const_STATUS_SUSPENDED_value, 4);
	zend_string *const_STATUS_SUSPENDED_name = zend_string_init_interned("STATUS_SUSPENDED", sizeof("STATUS_SUSPENDED") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_STATUS_SUSPENDED_name, &const_STATUS_SUSPENDED_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_STATUS_SUSPENDED_name);

	zval const_STATUS_TIMEOUT_value;
	ZVAL_LONG(&const_STATUS_TIMEOUT_value, 5);
	zend_string *const_STATUS_TIMEOUT_name = zend_string_init_interned("STATUS_TIMEOUT", sizeof("STATUS_TIMEOUT") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_STATUS_TIMEOUT_name, &const_STATUS_TIMEOUT_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_STATUS_TIMEOUT_name);

	zval const_STATUS_FAILED_NO_WORKER_value;
	ZVAL_LONG(&const_STATUS_FAILED_NO_WORKER_value, 6);
	zend_string *const_STATUS_FAILED_NO_WORKER_name = zend_string_init_interned("STATUS_FAILED_NO_WORKER", sizeof("STATUS_FAILED_NO_WORKER") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_STATUS_FAILED_NO_WORKER_name, &const_STATUS_FAILED_NO_WORKER_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_STATUS_FAILED_NO_WORKER_name);

	zval const_STATUS_FAILED_WORKER_ERROR_value;
	ZVAL_LONG(&const_STATUS_FAILED_WORKER_ERROR_value, 7);
	zend_string *const_STATUS_FAILED_WORKER_ERROR_name = zend_string_init_interned("STATUS_FAILED_WORKER_ERROR", sizeof("STATUS_FAILED_WORKER_ERROR") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_STATUS_FAILED_WORKER_ERROR_name, &const_STATUS_FAILED_WORKER_ERROR_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_STATUS_FAILED_WORKER_ERROR_name);

	zval const_STATUS_REMOVED_value;
	ZVAL_LONG(&const_STATUS_REMOVED_value, 8);
	zend_string *const_STATUS_REMOVED_name = zend_string_init_interned("STATUS_REMOVED", sizeof("STATUS_REMOVED") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_STATUS_REMOVED_name, &const_STATUS_REMOVED_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_STATUS_REMOVED_name);

	zval const_STATUS_COMPLETED_value;
	ZVAL_LONG(&const_STATUS_COMPLETED_value, 9);
	zend_string *const_STATUS_COMPLETED_name = zend_string_init_interned("STATUS_COMPLETED", sizeof("STATUS_COMPLETED") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_STATUS_COMPLETED_name, &const_STATUS_COMPLETED_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_STATUS_COMPLETED_name);

	zval const_STATUS_UNKNOWN_value;
	ZVAL_LONG(&const_STATUS_UNKNOWN_value, 10);
	zend_string *const_STATUS_UNKNOWN_name = zend_string_init_interned("STATUS_UNKNOWN", sizeof("STATUS_UNKNOWN") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_STATUS_UNKNOWN_name, &const_STATUS_UNKNOWN_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_STATUS_UNKNOWN_name);

	return class_entry;
}

static zend_class_entry *register_class_Orvane_JobQueue_JobDefinition(void)
{
	zend_class_entry ce, *class_entry;

	INIT_NS_CLASS_ENTRY(ce, "Orvane\\JobQueue", "JobDefinition", class_Orvane_JobQueue_JobDefinition_methods);
	class_entry = zend_register_internal_interface(&ce);

	return class_entry;
}

static zend_class_entry *register_class_Orvane_JobQueue_CLIJob(zend_class_entry *class_entry_Orvane_JobQueue_JobDefinition)
{
	zend_class_entry ce, *class_entry;

	INIT_NS_CLASS_ENTRY(ce, "Orvane\\JobQueue", "CLIJob", class_Orvane_JobQueue_CLIJob_methods);
	class_entry = zend_register_internal_class_with_flags(&ce, NULL, ZEND_ACC_FINAL);
	zend_class_implements(class_entry, 1, class_entry_Orvane_JobQueue_JobDefinition);

	return class_entry;
}

static zend_class_entry *register_class_Orvane_JobQueue_HTTPJob(zend_class_entry *class_entry_Orvane_JobQueue_JobDefinition)
{
	zend_class_entry ce, *class_entry;

	INIT_NS_CLASS_ENTRY(ce, "Orvane\\JobQueue", "HTTPJob", class_Orvane_JobQueue_HTTPJob_methods);
	class_entry = zend_register_internal_class_with_flags(&ce, NULL, ZEND_ACC_FINAL);
	zend_class_implements(class_entry, 1, class_entry_Orvane_JobQueue_JobDefinition);

	zval const_HTTP_METHOD_GET_value;
	zend_string *const_HTTP_METHOD_GET_value_str = zend_string_init("GET", strlen("GET"), 1);
	ZVAL_STR(&const_HTTP_METHOD_GET_value, const_HTTP_METHOD_GET_value_str);
	zend_string *const_HTTP_METHOD_GET_name = zend_string_init_interned("HTTP_METHOD_GET", sizeof("HTTP_METHOD_GET") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_HTTP_METHOD_GET_name, &const_HTTP_METHOD_GET_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_HTTP_METHOD_GET_name);

	zval const_HTTP_METHOD_POST_value;
	zend_string *const_HTTP_METHOD_POST_value_str = zend_string_init("POST", strlen("POST"), 1);
	ZVAL_STR(&const_HTTP_METHOD_POST_value, const_HTTP_METHOD_POST_value_str);
	zend_string *const_HTTP_METHOD_POST_name = zend_string_init_interned("HTTP_METHOD_POST", sizeof("HTTP_METHOD_POST") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_HTTP_METHOD_POST_name, &const_HTTP_METHOD_POST_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_HTTP_METHOD_POST_name);

	zval const_HTTP_METHOD_PUT_value;
	zend_string *const_HTTP_METHOD_PUT_value_str = zend_string_init("PUT", strlen("PUT"), 1);
	ZVAL_STR(&const_HTTP_METHOD_PUT_value, const_HTTP_METHOD_PUT_value_str);
	zend_string *const_HTTP_METHOD_PUT_name = zend_string_init_interned("HTTP_METHOD_PUT", sizeof("HTTP_METHOD_PUT") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_HTTP_METHOD_PUT_name, &const_HTTP_METHOD_PUT_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_HTTP_METHOD_PUT_name);

	zval const_CONTENT_TYPE_JSON_value;
	ZVAL_LONG(&const_CONTENT_TYPE_JSON_value, 0);
	zend_string *const_CONTENT_TYPE_JSON_name = zend_string_init_interned("CONTENT_TYPE_JSON", sizeof("CONTENT_TYPE_JSON") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_CONTENT_TYPE_JSON_name, &const_CONTENT_TYPE_JSON_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_CONTENT_TYPE_JSON_name);

	zval const_CONTENT_TYPE_URL_ENCODED_value;
	ZVAL_LONG(&const_CONTENT_TYPE_URL_ENCODED_value, 1);
	zend_string *const_CONTENT_TYPE_URL_ENCODED_name = zend_string_init_interned("CONTENT_TYPE_URL_ENCODED", sizeof("CONTENT_TYPE_URL_ENCODED") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_CONTENT_TYPE_URL_ENCODED_name, &const_CONTENT_TYPE_URL_ENCODED_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_CONTENT_TYPE_URL_ENCODED_name);

	zval const_CONTENT_TYPE_YENT_SERVER_value;
	ZVAL_LONG(&const_CONTENT_TYPE_YENT_SERVER_value, 2);
	zend_string *const_CONTENT_TYPE_YENT_SERVER_name = zend_string_init_interned("CONTENT_TYPE_YENT_SERVER", sizeof("CONTENT_TYPE_YENT_SERVER") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_CONTENT_TYPE_YENT_SERVER_name, &const_CONTENT_TYPE_YENT_SERVER_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_CONTENT_TYPE_YENT_SERVER_name);

	return class_entry;
}

static zend_class_entry *register_class_Orvane_JobQueue_JobOptions(void)
{
	zend_class_entry ce, *class_entry;

	INIT_NS_CLASS_ENTRY(ce, "Orvane\\JobQueue", "JobOptions", class_Orvane_JobQueue_JobOptions_methods);
	class_entry = zend_register_internal_class_with_flags(&ce, NULL, ZEND_ACC_FINAL);

	zval const_PRIORITY_LOW_value;
	ZVAL_LONG(&const_PRIORITY_LOW_value, 0);
	zend_string *const_PRIORITY_LOW_name = zend_string_init_interned("PRIORITY_LOW", sizeof("PRIORITY_LOW") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_PRIORITY_LOW_name, &const_PRIORITY_LOW_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_PRIORITY_LOW_name);

	zval const_PRIORITY_NORMAL_value;
	ZVAL_LONG(&const_PRIORITY_NORMAL_value, 1);
	zend_string *const_PRIORITY_NORMAL_name = zend_string_init_interned("PRIORITY_NORMAL", sizeof("PRIORITY_NORMAL") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_PRIORITY_NORMAL_name, &const_PRIORITY_NORMAL_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_PRIORITY_NORMAL_name);

	zval const_PRIORITY_HIGH_value;
	ZVAL_LONG(&const_PRIORITY_HIGH_value, 2);
	zend_string *const_PRIORITY_HIGH_name = zend_string_init_interned("PRIORITY_HIGH", sizeof("PRIORITY_HIGH") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_PRIORITY_HIGH_name, &const_PRIORITY_HIGH_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_PRIORITY_HIGH_name);

	zval const_PRIORITY_URGENT_value;
	ZVAL_LONG(&const_PRIORITY_URGENT_value, 3);
	zend_string *const_PRIORITY_URGENT_name = zend_string_init_interned("PRIORITY_URGENT", sizeof("PRIORITY_URGENT") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_PRIORITY_URGENT_name, &const_PRIORITY_URGENT_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_PRIORITY_URGENT_name);

	zval const_RETRY_DELAY_FIXED_value;
	ZVAL_LONG(&const_RETRY_DELAY_FIXED_value, 0);
	zend_string *const_RETRY_DELAY_FIXED_name = zend_string_init_interned("RETRY_DELAY_FIXED", sizeof("RETRY_DELAY_FIXED") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_RETRY_DELAY_FIXED_name, &const_RETRY_DELAY_FIXED_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_RETRY_DELAY_FIXED_name);

	zval const_RETRY_DELAY_LINEAR_BACKOFF_value;
	ZVAL_LONG(&const_RETRY_DELAY_LINEAR_BACKOFF_value, 1);
	zend_string *const_RETRY_DELAY_LINEAR_BACKOFF_name = zend_string_init_interned("RETRY_DELAY_LINEAR_BACKOFF", sizeof("RETRY_DELAY_LINEAR_BACKOFF") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_RETRY_DELAY_LINEAR_BACKOFF_name, &const_RETRY_DELAY_LINEAR_BACKOFF_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_RETRY_DELAY_LINEAR_BACKOFF_name);

	zval const_RETRY_DELAY_EXPONENTIAL_BACKOFF_value;
	ZVAL_LONG(&const_RETRY_DELAY_EXPONENTIAL_BACKOFF_value, 2);
	zend_string *const_RETRY_DELAY_EXPONENTIAL_BACKOFF_name = zend_string_init_interned("RETRY_DELAY_EXPONENTIAL_BACKOFF", sizeof("RETRY_DELAY_EXPONENTIAL_BACKOFF") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_RETRY_DELAY_EXPONENTIAL_BACKOFF_name, &const_RETRY_DELAY_EXPONENTIAL_BACKOFF_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_RETRY_DELAY_EXPONENTIAL_BACKOFF_name);

	zval const_RETRY_DELAY_EXPONENTIAL_JITTER_value;
	ZVAL_LONG(&const_RETRY_DELAY_EXPONENTIAL_JITTER_value, 3);
	zend_string *const_RETRY_DELAY_EXPONENTIAL_JITTER_name = zend_string_init_interned("RETRY_DELAY_EXPONENTIAL_JITTER", sizeof("RETRY_DELAY_EXPONENTIAL_JITTER") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_RETRY_DELAY_EXPONENTIAL_JITTER_name, &const_RETRY_DELAY_EXPONENTIAL_JITTER_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_RETRY_DELAY_EXPONENTIAL_JITTER_name);

	zval const_RETRY_DELAY_DECORRELATED_JITTER_value;
	ZVAL_LONG(&const_RETRY_DELAY_DECORRELATED_JITTER_value, 4);
	zend_string *const_RETRY_DELAY_DECORRELATED_JITTER_name = zend_string_init_interned("RETRY_DELAY_DECORRELATED_JITTER", sizeof("RETRY_DELAY_DECORRELATED_JITTER") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_RETRY_DELAY_DECORRELATED_JITTER_name, &const_RETRY_DELAY_DECORRELATED_JITTER_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_RETRY_DELAY_DECORRELATED_JITTER_name);

	zval const_PERSIST_OUTPUT_NO_value;
	ZVAL_LONG(&const_PERSIST_OUTPUT_NO_value, 0);
	zend_string *const_PERSIST_OUTPUT_NO_name = zend_string_init_interned("PERSIST_OUTPUT_NO", sizeof("PERSIST_OUTPUT_NO") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_PERSIST_OUTPUT_NO_name, &const_PERSIST_OUTPUT_NO_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_PERSIST_OUTPUT_NO_name);

	zval const_PERSIST_OUTPUT_YES_value;
	ZVAL_LONG(&const_PERSIST_OUTPUT_YES_value, 1);
	zend_string *const_PERSIST_OUTPUT_YES_name = zend_string_init_interned("PERSIST_OUTPUT_YES", sizeof("PERSIST_OUTPUT_YES") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_PERSIST_OUTPUT_YES_name, &const_PERSIST_OUTPUT_YES_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_PERSIST_OUTPUT_YES_name);

	zval const_PERSIST_OUTPUT_ERROR_value;
	ZVAL_LONG(&const_PERSIST_OUTPUT_ERROR_value, 2);
	zend_string *const_PERSIST_OUTPUT_ERROR_name = zend_string_init_interned("PERSIST_OUTPUT_ERROR", sizeof("PERSIST_OUTPUT_ERROR") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_PERSIST_OUTPUT_ERROR_name, &const_PERSIST_OUTPUT_ERROR_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_PERSIST_OUTPUT_ERROR_name);

	return class_entry;
}

static zend_class_entry *register_class_Orvane_JobQueue_Schedule(void)
{
	zend_class_entry ce, *class_entry;

	INIT_NS_CLASS_ENTRY(ce, "Orvane\\JobQueue", "Schedule", class_Orvane_JobQueue_Schedule_methods);
	class_entry = zend_register_internal_interface(&ce);

	return class_entry;
}

static zend_class_entry *register_class_Orvane_JobQueue_ScheduledTime(zend_class_entry *class_entry_Orvane_JobQueue_Schedule)
{
	zend_class_entry ce, *class_entry;

	INIT_NS_CLASS_ENTRY(ce, "Orvane\\JobQueue", "ScheduledTime", class_Orvane_JobQueue_ScheduledTime_methods);
	class_entry = zend_register_internal_class_with_flags(&ce, NULL, ZEND_ACC_FINAL);
	zend_class_implements(class_entry, 1, class_entry_Orvane_JobQueue_Schedule);

	return class_entry;
}

static zend_class_entry *register_class_Orvane_JobQueue_RecurringSchedule(zend_class_entry *class_entry_Orvane_JobQueue_Schedule)
{
	zend_class_entry ce, *class_entry;

	INIT_NS_CLASS_ENTRY(ce, "Orvane\\JobQueue", "RecurringSchedule", class_Orvane_JobQueue_RecurringSchedule_methods);
	class_entry = zend_register_internal_class_with_flags(&ce, NULL, ZEND_ACC_FINAL);
	zend_class_implements(class_entry, 1, class_entry_Orvane_JobQueue_Schedule);

	return class_entry;
}
